// Canvas, canvas group, rect layout and graphics: fields, registration and layout arithmetic.
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"
#include "platform/ui/impl/layout_math.h"
#include "platform/ui/ui.h"

namespace bw::ui {

// ---- layout arithmetic ----------------------------------------------------------------------

namespace detail {

// Works out where interface elements sit and how large they are, and describes the components'
// fields for reflection. A canvas turns screen pixels into canvas units, FrameOf carries that size
// down the hierarchy one Place call per level, and RectLayout uses the resulting reference point
// to convert between an anchored position and the object's local position. Since scripts may write
// the local position directly, RectLayout remembers the last one it accounted for and treats a
// difference as a script's write. Linear image fills are cut to a smaller rectangle at the end.
Placement Place(const Frame& parent, const RectLayout* layout) {
  Placement p;
  // Without a layout the object fills its parent, with its pivot in the middle. For an 800 by 600
  // parent with pivot (0, 0) the reference is (400, 300).
  if (!layout) {
    p.size = parent.size;
    p.pivot = {0.5f, 0.5f};
    p.reference = (glm::vec2(0.5f) - parent.pivot) * parent.size;
    return p;
  }
  // Both anchor corners are measured from the parent's pivot, not from its corner. In a parent 800
  // wide with pivot 0.5, anchors 0 and 1 give -400 and 400.
  const glm::vec2 lo = (layout->anchorMin - parent.pivot) * parent.size;
  const glm::vec2 hi = (layout->anchorMax - parent.pivot) * parent.size;
  // sizeDelta is added to the anchored span: anchors 0 and 1 in a width of 800 with a delta of -20
  // give 780. When the anchors coincide, the delta is the whole size.
  p.size = (layout->anchorMax - layout->anchorMin) * parent.size + layout->sizeDelta;
  p.pivot = layout->pivot;
  p.reference = lo + (hi - lo) * layout->pivot;
  return p;
}

Object* RootCanvasObject(const Object& object) {
  Object* root = nullptr;
  // The walk goes on after a match, so the outermost canvas wins over nested ones.
  for (Object* o = const_cast<Object*>(&object); o; o = o->parent())
    if (o->GetComponent<Canvas>()) root = o;
  return root;
}

// Gives the object's size and pivot in canvas units, or nothing when neither it nor an ancestor
// has a canvas. The root canvas itself gets the whole screen.
std::optional<Frame> FrameOf(const Object& object, glm::vec2 screen) {
  std::vector<const Object*> chain;
  for (const Object* o = &object; o; o = o->parent()) chain.push_back(o);
  int root = -1;
  // The chain runs from the object upwards, so searching from its end finds the outermost canvas
  // first.
  for (int i = static_cast<int>(chain.size()) - 1; i >= 0 && root < 0; --i)
    if (chain[i]->GetComponent<Canvas>()) root = i;
  if (root < 0) return std::nullopt;
  Frame f;
  // A 1920 by 1080 screen at a scale of 2 is a 960 by 540 canvas.
  f.size = screen / chain[root]->GetComponent<Canvas>()->ScaleFor(screen);
  // Goes from just below the root down to the object, because each size depends on the parent's.
  // The reference point is not needed here, as each frame is measured from its own pivot. Nested
  // canvases are placed like any other element.
  for (int i = root - 1; i >= 0; --i) {
    Placement p = Place(f, chain[i]->GetComponent<RectLayout>());
    f = {p.size, p.pivot};
  }
  return f;
}

}  // namespace detail

// ---- Canvas ---------------------------------------------------------------------------------

void Canvas::Describe(reflect::ClassBuilder<Canvas>& c) {
  c.Field("sortingOrder", &Canvas::sortingOrder)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("screenMatchMode", &Canvas::screenMatchMode);
}
BW_REGISTER(Canvas)

void Canvas::Awake() { GetWorld().Service<UiSystem>(); }

float Canvas::ScaleFor(glm::vec2 screen) const {
  // The result is used as a divisor, so a zero, negative, infinite or NaN factor falls back to 1.
  if (!scaleWithScreenSize) return scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
  // The player's UI size: at most 1, so that what fits the reference still fits the screen.
  if (screenMatchMode == ScreenMatchMode::Expand)
    return BaseScale(screen) * static_cast<float>(settings::Current().GetNumber(settings::kUiScale));
  return BaseScale(screen);
}

float Canvas::BaseScale(glm::vec2 screen) const {
  // The logarithms below need positive ratios, so an unset reference or an empty screen counts as
  // unscaled.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  // Blending the logarithms keeps the result symmetric: a screen twice as wide and half as
  // high as the reference gives 1 at a match of 0.5.
  const float w = std::log2(screen.x / referenceResolution.x);
  // For a 1920 by 1080 reference and a 3840 by 1080 screen, w is 1 and h is 0. Expand takes the
  // smaller and gives 1, Shrink gives 2, and a match of 0.5 gives about 1.41. A match of 0 follows
  // the width alone, 1 the height alone.
  const float h = std::log2(screen.y / referenceResolution.y);
  if (screenMatchMode == ScreenMatchMode::Expand) return std::exp2(std::min(w, h));
  if (screenMatchMode == ScreenMatchMode::Shrink) return std::exp2(std::max(w, h));
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(w + (h - w) * m);
}

// ---- CanvasGroup, RectLayout ----------------------------------------------------------------

void CanvasGroup::Describe(reflect::ClassBuilder<CanvasGroup>& c) {
  c.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}
BW_REGISTER(CanvasGroup)

void RectLayout::Describe(reflect::ClassBuilder<RectLayout>& c) {
  c.Field("anchorMin", &RectLayout::anchorMin)
      .Field("anchorMax", &RectLayout::anchorMax)
      .Field("pivot", &RectLayout::pivot)
      .Field("anchoredPosition", &RectLayout::anchoredPosition)
      .Field("sizeDelta", &RectLayout::sizeDelta);
}
BW_REGISTER(RectLayout)

void RectLayout::Awake() {
  // What the object holds now was not written by a script: the anchored position decides at
  // the first layout. Writes from here on are seen as script writes.
  synced_ = true;
  syncedLocal_ = GetObject().localPosition();
}

namespace {
// Reference point of `o` in its parent's frame, or nullopt when it is not a laid-out element.
std::optional<glm::vec2> ReferenceOf(const Object& o, const RectLayout& layout) {
  const Object* parent = o.parent();
  if (!parent) return std::nullopt;
  // The parent's frame is worked out again on each call from the current screen size, so the cost
  // grows with the depth of the hierarchy.
  auto frame = detail::FrameOf(*parent, o.GetWorld().Service<UiSystem>().ScreenSize());
  if (!frame) return std::nullopt;
  return detail::Place(*frame, &layout).reference;
}
}  // namespace

// Returns the field unless the object's local position was changed since the last sync, in which
// case the field is first derived from it. With a reference of (100, 50), a script that moves the
// object to (130, 50) gets (30, 0). A root canvas has no reference point and just returns the
// field.
glm::vec2 RectLayout::AnchoredPosition() {
  Object& o = GetObject();
  if (o.GetComponent<Canvas>() && detail::RootCanvasObject(o) == &o) return anchoredPosition;
  auto ref = ReferenceOf(o, *this);
  if (!ref) return anchoredPosition;
  glm::vec3 local = o.localPosition();
  // The comparison is exact, and a change in z alone does not count, since the layout only governs
  // x and y.
  if (synced_ && (local.x != syncedLocal_.x || local.y != syncedLocal_.y)) {
    anchoredPosition = glm::vec2(local) - *ref;
    syncedLocal_ = local;  // taken over: a later write to the field must not be undone
  }
  return anchoredPosition;
}

void RectLayout::SetAnchoredPosition(glm::vec2 position) {
  // Stored before the early returns, so the value is kept even when there is no canvas to place it
  // in yet.
  anchoredPosition = position;
  Object& o = GetObject();
  if (o.GetComponent<Canvas>() && detail::RootCanvasObject(o) == &o) return;
  auto ref = ReferenceOf(o, *this);
  if (!ref) return;
  // Starting from the current position preserves z.
  glm::vec3 local = o.localPosition();
  local.x = ref->x + position.x;
  local.y = ref->y + position.y;
  o.SetLocalPosition(local);
  // Marks this position as the layout's own. Otherwise the next read could take it for a script's
  // write and recompute the field, with a different result if the parent had been resized.
  synced_ = true;
  syncedLocal_ = local;
}

glm::vec2 RectLayout::Size() const { return GetWorld().Service<UiSystem>().RectSize(GetObject()); }

// ---- graphics -------------------------------------------------------------------------------

void Graphic::Describe(reflect::ClassBuilder<Graphic>& c) {
  // Graphic is not registered itself; the concrete graphics below take these two fields over
  // through Inherit.
  c.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Image::Describe(reflect::ClassBuilder<Image>& c) {
  c.Inherit<Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillAmount", &Image::fillAmount_)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise);
}
BW_REGISTER(Image)

float Image::fillAmount() const {
  if (!(fillAmount_ >= 0.0f)) return 0.0f;  // NaN reads as empty
  return std::min(fillAmount_, 1.0f);
}
void Image::SetFillAmount(float amount) {
  // Stored raw and read back through fillAmount(), so the range and NaN rules live in one place:
  // 1.7 becomes 1.
  fillAmount_ = amount;
  fillAmount_ = fillAmount();
}

void RawImage::Describe(reflect::ClassBuilder<RawImage>& c) {
  c.Inherit<Graphic>().Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
}
BW_REGISTER(RawImage)

void Text::Describe(reflect::ClassBuilder<Text>& c) {
  c.Inherit<Graphic>()
      .Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment);
}
BW_REGISTER(Text)

glm::vec4 LinearFillRect(const DrawItem& item) {
  glm::vec4 r = item.rect;
  // Only filled images are cut. Radial fills match neither branch below and keep the full
  // rectangle.
  if (item.kind != DrawItem::Kind::Image || item.imageType != ImageType::Filled) return r;
  const float t = std::clamp(item.fillAmount, 0.0f, 1.0f);
  if (item.fillMethod == FillMethod::Horizontal) {
    const float w = r.z * t;
    // With origin 1 the far edge must stay put, so the start moves by the part cut off: x 100,
    // width 200 and a fill of 0.25 give width 50 at x 250, still ending at 300.
    if (item.fillOrigin == 1) r.x += r.z - w;
    r.z = w;
  } else if (item.fillMethod == FillMethod::Vertical) {
    const float h = r.w * t;
    if (item.fillOrigin == 1) r.y += r.w - h;
    r.w = h;
  }
  return r;
}

}  // namespace bw::ui
