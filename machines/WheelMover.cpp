/*
 * Turns an object by a fixed angle per frame about each enabled axis.
 */
#include "machines/WheelMover.h"

namespace bw::game {

void WheelMover::Describe(reflect::ClassBuilder<WheelMover>& c) {
  c.Field("turnSpeed", &WheelMover::turnSpeed)
      .Field("X", &WheelMover::X)
      .Field("Y", &WheelMover::Y)
      .Field("Z", &WheelMover::Z)
      .Field("direction", &WheelMover::direction);
}
BW_REGISTER(WheelMover)

void WheelMover::Update() {
  // No frame time enters: 10 × 1 degrees is 600 degrees per second at 60 frames per second and 300
  // at 30.
  const float degrees = turnSpeed * direction;
  Object& wheel = GetObject();
  // Several enabled axes are applied one after another, X then Y then Z, not as one turn about a
  // combined axis.
  if (X) wheel.Rotate({1.0f, 0.0f, 0.0f}, degrees);
  if (Y) wheel.Rotate({0.0f, 1.0f, 0.0f}, degrees);
  if (Z) wheel.Rotate({0.0f, 0.0f, 1.0f}, degrees);
}

}  // namespace bw::game
