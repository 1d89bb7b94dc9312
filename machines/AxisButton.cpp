#include "machines/AxisButton.h"

#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace bw::game {

void AxisButton::Describe(reflect::ClassBuilder<AxisButton>& c) {
  c.Field("axis", &AxisButton::axis).Field("value", &AxisButton::value);
}
BW_REGISTER(AxisButton)

void AxisButton::OnPointerDown(const ui::PointerEventData&) {
  held_ = true;
  input::SetAxis(axis, value);
}
void AxisButton::OnPointerUp(const ui::PointerEventData&) { Let(); }
void AxisButton::OnPointerExit(const ui::PointerEventData&) { Let(); }
void AxisButton::OnDisable() { Let(); }

void AxisButton::Update() {
  // Faded out or made non-interactable by a canvas group: hidden means not held.
  if (held_ && !ui::GroupsAllowInteraction(GetObject())) Let();
}

void AxisButton::Let() {
  if (!held_) return;
  held_ = false;
  // Another writer (the opposite button, a key) may have taken the axis since: leave it theirs.
  if (input::GetAxis(axis) == value) input::SetAxis(axis, 0.0f);
}

}  // namespace bw::game
