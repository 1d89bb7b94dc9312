#include "machines/AxisButton.h"

#include <cmath>
#include "platform/input/input.h"

#include "platform/ui/graphics.h"
#include "platform/ui/ui.h"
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
void AxisButton::OnDisable() {
  Let();
  Light(false);
}

void AxisButton::Update() {
  // Faded out or made non-interactable by a canvas group: hidden means not held.
  if (held_ && !ui::GroupsAllowInteraction(GetObject())) Let();
  if (ui::GroupsAllowInteraction(GetObject())) input::NoteAxisOnScreen(axis);  // for the key help
  // A key or an input file holding the axis this way shows on the pad as a finger would.
  const float now = input::GetAxis(axis);
  Light(!held_ && value != 0 && now * value > 0 && std::abs(now) >= 0.5f * std::abs(value));
}

void AxisButton::Light(bool on) {
  if (on == lit_) return;
  auto* image = GetObject().GetComponent<ui::Image>();
  if (!image) return;
  if (on) restColor_ = image->color;
  image->color = on ? ui::PressedColor(restColor_) : restColor_;
  lit_ = on;
}

void AxisButton::Let() {
  if (!held_) return;
  held_ = false;
  // Another writer (the opposite button, a key) may have taken the axis since: leave it theirs.
  if (input::GetAxis(axis) == value) input::SetAxis(axis, 0.0f);
}

}  // namespace bw::game
