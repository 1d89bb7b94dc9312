// Circular scrolling list: ring of boxes, wrapping, snapping.
#include "platform/ui/circular_list.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace bw::ui {

// Keeps a row of boxes moving as an endless ring. Drags and timed slides both end in Scroll, which
// shifts every position, moves boxes that passed one end to the other with a new entry, then
// writes the positions to the objects. ring_ and at_ are parallel arrays ordered from low to high
// coordinate, so each rotation must be applied to both. A slide is stored as the distance left in
// remaining_ and used up by Update, which waits while a drag is on. Start builds the ring, or
// Scroll does if it runs first.
void CircularListBox::Describe(reflect::ClassBuilder<CircularListBox>& c) {
  c.Field("onEntryChanged", &CircularListBox::onEntryChanged)
      .Field("onNextContent", &CircularListBox::onNextContent)
      .Field("onLastContent", &CircularListBox::onLastContent);
}
BW_REGISTER(CircularListBox)

void CircularList::Describe(reflect::ClassBuilder<CircularList>& c) {
  // Bindings call handlers without parameters, so the two one-step wrappers are exposed here
  // rather than SlideBy.
  c.Field("entryCount", &CircularList::entryCount)
      .Field("spacing", &CircularList::spacing)
      .Field("vertical", &CircularList::vertical)
      .Field("snapSpeed", &CircularList::snapSpeed)
      .Field("onCenterChanged", &CircularList::onCenterChanged)
      .Handler("SlideForward", &CircularList::SlideForward)
      .Handler("SlideBack", &CircularList::SlideBack);
}
BW_REGISTER(CircularList)

std::vector<CircularListBox*> CircularList::Boxes() const {
  std::vector<CircularListBox*> out;
  for (auto& r : ring_)
    if (auto* b = r.Get()) out.push_back(b);
  return out;
}

// Positions are offsets from the centre, so the smallest absolute value wins. On a tie, such as
// -150 and 150, the strict comparison keeps the box nearer the low end. Null when no box is left.
CircularListBox* CircularList::CenterBox() const {
  CircularListBox* best = nullptr;
  float bestDistance = 0;
  for (size_t i = 0; i < ring_.size(); ++i) {
    auto* b = ring_[i].Get();
    if (b && (!best || std::fabs(at_[i]) < bestDistance)) {
      best = b;
      bestDistance = std::fabs(at_[i]);
    }
  }
  return best;
}

int CircularList::CenterEntry() const {
  auto* b = CenterBox();
  return b ? b->entry : 0;
}

void CircularList::Start() { Arrange(); }

void CircularList::Arrange() {
  ring_.clear();
  at_.clear();
  for (Object* child : GetObject().children()) {
    auto* box = child->GetComponent<CircularListBox>();
    if (!box) box = &child->AddComponent<CircularListBox>();
    ring_.emplace_back(box);
  }
  // The count is the divisor of each entry calculation, so zero must not get past this point.
  if (entryCount < 1) {
    log::Line("CircularList on '" + GetObject().Path() + "': entryCount " + std::to_string(entryCount) +
              " is taken as 1");
    entryCount = 1;
  }
  // With 5 boxes, 10 entries and a spacing of 300, the centre index is 2, the offsets run from
  // -600 to 600 and the entries are 8, 9, 0, 1, 2.
  const int n = static_cast<int>(ring_.size());
  const int centre = n / 2;
  for (int i = 0; i < n; ++i) {
    at_.push_back(static_cast<float>(i - centre) * spacing);
    // The remainder of a negative number is negative in C++, hence the added count and the second
    // remainder: -2 becomes 8 with 10 entries.
    const int entry = ((i - centre) % entryCount + entryCount) % entryCount;
    Place(*ring_[i], at_[i]);
    Show(*ring_[i], entry);
  }
  Relink();
  arranged_ = true;
  // Taking the first centre as settled keeps the initial arrangement from counting as a change of
  // centre.
  settled_ = CenterBox();
}

void CircularList::Relink() {
  const size_t n = ring_.size();
  for (size_t i = 0; i < n; ++i)
    if (auto* b = ring_[i].Get()) {
      // Adding n before subtracting 1 keeps the unsigned index from going below zero. A single box
      // is linked to itself.
      b->previous = ring_[(i + n - 1) % n];
      b->next = ring_[(i + 1) % n];
    }
}

// Changes only the sliding axis. A box with a RectLayout is moved through its anchored position,
// so that the layout and the object agree.
void CircularList::Place(CircularListBox& box, float at) {
  Object& o = box.GetObject();
  if (auto* layout = o.GetComponent<RectLayout>()) {
    glm::vec2 p = layout->AnchoredPosition();
    p[vertical ? 1 : 0] = at;
    layout->SetAnchoredPosition(p);
  } else {
    glm::vec3 p = o.localPosition();
    p[vertical ? 1 : 0] = at;
    o.SetLocalPosition(p);
  }
}

void CircularList::Show(CircularListBox& box, int entry, int step) {
  // Set before any handler runs, because handlers read the entry from the box.
  box.entry = entry;
  InvokeAll(box.onEntryChanged, box.GetObject());
  if (step > 0) InvokeAll(box.onNextContent, box.GetObject());
  if (step < 0) InvokeAll(box.onLastContent, box.GetObject());
  if (showEntry) World::Guard(*this, "showEntry", [&] { showEntry(box); });
}

void CircularList::Scroll(float delta) {
  if (!arranged_) Arrange();
  const size_t n = ring_.size();
  if (n == 0 || spacing <= 0) return;
  for (float& a : at_) a += delta;
  // With 5 boxes spaced 300 apart, half is 750 and the ring is 1500 long. Scroll(-200) takes the
  // first box from -600 to -800, past the end, so it reappears at 700 and shows the entry after
  // that of the box at 400.
  const float half = static_cast<float>(n) * spacing * 0.5f;
  const float ringLength = static_cast<float>(n) * spacing;
  auto entryOf = [&](size_t i, int fallback) {
    auto* b = ring_[i].Get();
    return b ? b->entry : fallback;
  };
  // Bounded: one scroll wraps at most a few rounds of boxes.
  for (size_t guard = 0; guard < 4 * n && at_.front() < -half; ++guard) {
    const float moved = at_.front() + ringLength;
    std::rotate(ring_.begin(), ring_.begin() + 1, ring_.end());
    std::rotate(at_.begin(), at_.begin() + 1, at_.end());
    at_.back() = moved;
    // After the rotation the new neighbour is second to last. A lone box is its own neighbour and
    // simply advances its own entry.
    if (auto* b = ring_.back().Get()) Show(*b, (entryOf(n > 1 ? n - 2 : 0, b->entry) + 1) % entryCount, +1);
  }
  for (size_t guard = 0; guard < 4 * n && at_.back() > half; ++guard) {
    const float moved = at_.back() - ringLength;
    // Rotating through reverse iterators brings the last element to the front, the mirror of the
    // loop above.
    std::rotate(ring_.rbegin(), ring_.rbegin() + 1, ring_.rend());
    std::rotate(at_.rbegin(), at_.rbegin() + 1, at_.rend());
    at_.front() = moved;
    if (auto* b = ring_.front().Get())
      Show(*b, (entryOf(n > 1 ? 1 : 0, b->entry) - 1 + entryCount) % entryCount, -1);
  }
  // Links are rebuilt once, after all wraps, so handlers called by Show during the loops still see
  // the earlier neighbours.
  Relink();
  for (size_t i = 0; i < n; ++i)
    if (auto* b = ring_[i].Get()) Place(*b, at_[i]);
}

// Forward is negative because the next box lies at a higher coordinate and must come down to the
// centre. Calls add up: two steps forward at a spacing of 300 leave -600.
void CircularList::SlideBy(int boxes) { remaining_ -= static_cast<float>(boxes) * spacing; }

void CircularList::Update() {
  if (dragging_ || remaining_ == 0.0f) return;
  const float step = std::max(0.0f, snapSpeed) * GetWorld().unscaledDeltaTime();
  // The last step takes exactly what is left, so remaining_ reaches exactly zero, which the tests
  // here and IsSliding rely on. At 2000 units per second and 0.016 s a step is 32, so -20 is
  // finished in one go.
  const float move = std::fabs(remaining_) <= step ? remaining_ : std::copysign(step, remaining_);
  remaining_ -= move;
  Scroll(move);
  if (remaining_ != 0.0f) return;
  CircularListBox* centre = CenterBox();
  // A drag that snaps back to the same box raises no change.
  if (centre && centre != settled_.Get()) {
    settled_ = centre;
    InvokeAll(onCenterChanged, GetObject());
  }
}

uint32_t CircularList::HandledPointerEvents() const {
  // This class derives from PointerEvents directly, so the mask is kept by hand: a further pointer
  // override needs its bit added here.
  return Bit(PointerEvent::BeginDrag) | Bit(PointerEvent::Drag) | Bit(PointerEvent::EndDrag);
}

float CircularList::Along(glm::vec2 px) const {
  // Pointer movement is in screen pixels but boxes are placed in canvas units: at a scale of 2, a
  // 60 pixel drag moves the content 30.
  const float scale = GetWorld().Service<UiSystem>().ScaleFactor(GetObject());
  return (vertical ? px.y : px.x) / (scale > 0 ? scale : 1.0f);
}

void CircularList::OnBeginDrag(const PointerEventData& e) {
  dragging_ = true;
  // Drops any slide under way, which would otherwise resume from a stale distance after the drag.
  remaining_ = 0.0f;
  Scroll(Along(e.position - e.pressPosition));  // the content follows the finger from the press
}

void CircularList::OnDrag(const PointerEventData& e) { Scroll(Along(e.delta)); }

void CircularList::OnEndDrag(const PointerEventData&) {
  dragging_ = false;
  if (auto* centre = CenterBox()) {
    // The snap distance is the centre box's offset negated: a box let go at 100 leaves -100 for
    // Update to slide.
    for (size_t i = 0; i < ring_.size(); ++i)
      if (ring_[i].Get() == centre) remaining_ = -at_[i];
  }
}

}  // namespace bw::ui
