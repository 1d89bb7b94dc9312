/*
 * Turns the car's first contact with a destination zone into a one-time hand-off: OnTriggerEnter
 * uses up the zone and brakes the body, then a coroutine shows the figure and re-aims the camera.
 */
#include "machines/Car.h"

#include "machines/HandOff.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::game {

void Car::Describe(reflect::ClassBuilder<Car>& c) {
  c.Field("character", &Car::character).Field("charMain", &Car::charMain);
}
BW_REGISTER(Car)

void Car::OnTriggerEnter(physics::Collider& other) {
  Object& zone = other.GetObject();
  // Several colliders of the car may enter in one step, or a second zone later: one arrival.
  if (arrived_ || !zone.CompareTag("Destination") || zone.IsDestroyRequested()) return;
  arrived_ = true;
  GetWorld().Destroy(&zone);
  // Without a body the car is not braked, but the hand-off still runs.
  if (auto* body = GetComponent<physics::Rigidbody>())
    body->drag = kArrivalDrag;
  else
    log::Line("Car on '" + GetObject().Path() + "': no Rigidbody to stop");
  handoff::Blink(*this);
  StartCoroutine(SwitchToCharacter());
}

Routine Car::SwitchToCharacter() {
  co_await WaitForSeconds(kHandOffSec);
  handoff::Show(*this, character, true, "character");
  handoff::PointCamera(*this, handoff::Linked(*this, charMain, "charMain"));
  handoff::Brief(*this, "Do enjy in Jet Sky");
}

}  // namespace bw::game
