// Buttons and sliders.
#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace bw::ui {

bool GroupsAllowInteraction(const Object& object) {
  float alpha = 1.0f;
  for (const Object* o = &object; o; o = o->parent())
    for (auto* g : o->GetComponents<CanvasGroup>()) {
      // Skipped before both tests, so a disabled group neither refuses input nor hides through its
      // alpha.
      if (!g->enabled()) continue;
      if (!g->interactable) return false;
      alpha *= g->alpha;
    }
  // Hidden means not interactable: a fully transparent group must not take taps meant for
  // what is visible under it.
  return alpha > 0.0f;
}

// ---- Button ---------------------------------------------------------------------------------

void Button::Describe(reflect::ClassBuilder<Button>& c) {
  c.Field("interactable", &Button::interactable)
      .Field("hideOnClick", &Button::hideOnClick)
      .Field("isDefault", &Button::isDefault)
      .Field("isCancel", &Button::isCancel)
      .Field("onClick", &Button::onClick);
}
BW_REGISTER(Button)

void Button::AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
void Button::RemoveAllListeners() { listeners_.clear(); }

// Does not ask IsInteractable; OnPointerClick does that before it calls here, so a direct call
// from code goes through on a refusing button too.
void Button::InvokeClick() {
  Object& self = GetObject();
  // Hidden before the calls, so that a handler may show it again.
  if (hideOnClick) self.SetActive(false);
  InvokeAll(onClick, self);
  // Iterates over a copy, because a listener may add or clear listeners while the loop runs. One
  // removed during this click is still called; one added by another listener waits for the next
  // click.
  const auto listeners = listeners_;
  for (auto& l : listeners) World::Guard(*this, "onClick", l);
}

bool Button::IsInteractable() const {
  return isActiveAndEnabled() && interactable && GroupsAllowInteraction(GetObject());
}

uint32_t Button::HandledPointerEvents() const {
  // Like every selectable control it takes the press and hover events too (its pressed and
  // hovered states), whether or not it is interactable: a refusing button still covers what
  // lies behind it.
  return Bit(PointerEvent::Down) | Bit(PointerEvent::Up) | Bit(PointerEvent::Enter) |
         Bit(PointerEvent::Exit) | Bit(PointerEvent::Click);
}
void Button::OnPointerDown(const PointerEventData&) { pressed_ = true; }
void Button::OnPointerUp(const PointerEventData&) { pressed_ = false; }
// A count rather than a flag, as several pointers can be over the button at once: with two inside,
// one leaving brings it to 1 and the button still reads as hovered.
void Button::OnPointerEnter(const PointerEventData&) { ++hovered_; }
// Stops at 0 because an exit may arrive after OnDisable has reset the count; at -1 the next enter
// would only bring it to 0 and the button would not read as hovered.
void Button::OnPointerExit(const PointerEventData&) { hovered_ = std::max(0, hovered_ - 1); }
// Checked when the click arrives, not at the press, so a button that became non-interactable in
// between does nothing.
void Button::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) InvokeClick();
}
void Button::OnDisable() {
  pressed_ = false;
  hovered_ = 0;
}

// ---- Slider ---------------------------------------------------------------------------------

void Slider::Describe(reflect::ClassBuilder<Slider>& c) {
  // The range and value are bound as plain members, bypassing the setters, so a value loaded this
  // way is unconstrained until Awake.
  c.Field("interactable", &Slider::interactable)
      .Field("direction", &Slider::direction)
      .Field("minValue", &Slider::min_)
      .Field("maxValue", &Slider::max_)
      .Field("wholeNumbers", &Slider::whole_)
      .Field("value", &Slider::value_)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged);
}
BW_REGISTER(Slider)

float Slider::Constrain(float v) const {
  // The bounds are put in order first because std::clamp requires low <= high; a range set from 10
  // to 0 still clamps 12 to 10.
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  // Halves go to the even neighbour, as the engine's rounding function does.
  if (whole_) v = std::nearbyint(v);
  return v;
}

// Constrains on reading too, so a stored value outside the range is not seen by callers. NaN needs
// its own case, as it would pass through the clamp unchanged.
float Slider::value() const { return std::isnan(value_) ? Constrain(min_) : Constrain(value_); }

float Slider::normalizedValue() const {
  // An empty range would divide by zero below. A reversed one works: from 10 to 0, the value 7.5
  // gives -2.5 / -10 = 0.25.
  if (max_ == min_) return 0.0f;
  return std::clamp((value() - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::Set(float v, bool notify) { Set(v, notify, value()); }

// The old value is passed in because the range setters have already changed the limits by now, and
// value() would read under the new ones. Lowering the maximum from 10 to 5 with the value at 8
// compares 5 with 8 and fires the event.
void Slider::Set(float v, bool notify, float before) {
  if (std::isnan(v)) {
    log::Line("ui: Slider on '" + GetObject().Path() + "': a value that is not a number was ignored");
    return;
  }
  value_ = Constrain(v);
  // Comes before the early return, since a range change can move the handle without changing the
  // value: 5 in 0 to 10 sits at 0.5, in 0 to 20 at 0.25.
  UpdateVisuals();
  if (!notify || value_ == before) return;
  InvokeAll(onValueChanged, GetObject());
  const auto listeners = listeners_;
  // Read after the bindings have run, so a binding that sets the value again is reflected here.
  // All listeners of this call then get the same number, even if one of them changes the slider.
  const float now = value_;
  for (auto& l : listeners) World::Guard(*this, "onValueChanged", [&] { l(now); });
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) return Set(t, true);
  Set(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f), true);
}
// Range changes compare against the value as it read under the old range.
void Slider::SetMinValue(float v) {
  const float before = value();
  min_ = v;
  Set(value_, true, before);
}
void Slider::SetMaxValue(float v) {
  const float before = value();
  max_ = v;
  Set(value_, true, before);
}
void Slider::SetWholeNumbers(bool on) {
  const float before = value();
  whole_ = on;
  Set(value_, true, before);
}
void Slider::AddListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

bool Slider::IsInteractable() const {
  return isActiveAndEnabled() && interactable && GroupsAllowInteraction(GetObject());
}

void Slider::Awake() {
  // A scene may hold any number: constrain it quietly, as the control does when it wakes.
  value_ = value();
  UpdateVisuals();
}

uint32_t Slider::HandledPointerEvents() const {
  return Bit(PointerEvent::Down) | Bit(PointerEvent::BeginDrag) | Bit(PointerEvent::Drag);
}
void Slider::OnPointerDown(const PointerEventData& e) { SetFromPointer(e); }
// Nothing to do at the start of a drag: the press has already set the value and OnDrag follows the
// pointer.
void Slider::OnBeginDrag(const PointerEventData&) {}
void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e); }

// Turns the pointer's place along the slider's screen rectangle into a fraction. With the left
// edge at 100 and a width of 200, a pointer at x 150 gives 0.25, or 0.75 when the direction is
// RightToLeft.
void Slider::SetFromPointer(const PointerEventData& e) {
  if (!IsInteractable()) return;
  const glm::vec4 r = GetWorld().Service<UiSystem>().ScreenRect(GetObject());
  const bool vertical =
      direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  const float extent = vertical ? r.w : r.z;
  if (extent <= 0) return;
  float t = vertical ? (e.position.y - r.y) / extent : (e.position.x - r.x) / extent;
  t = std::clamp(t, 0.0f, 1.0f);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
  SetNormalizedValue(t);
}

void Slider::UpdateVisuals() {
  const bool vertical =
      direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  const bool reversed =
      direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = vertical ? 1 : 0;
  const float t = normalizedValue();
  if (Object* fill = fillRect.Get())
    if (auto* l = fill->GetComponent<RectLayout>()) {
      // The fill stretches from the end where the slider starts: at 0.25 it spans 0 to 0.25, or
      // 0.75 to 1 when reversed. Anchors on the other axis are left alone.
      l->anchorMin[axis] = reversed ? 1.0f - t : 0.0f;
      l->anchorMax[axis] = reversed ? 1.0f : t;
    }
  // Both anchors get the same point, so the handle moves along the axis without being stretched by
  // it.
  if (Object* handle = handleRect.Get())
    if (auto* l = handle->GetComponent<RectLayout>())
      l->anchorMin[axis] = l->anchorMax[axis] = reversed ? 1.0f - t : t;
}

}  // namespace bw::ui
