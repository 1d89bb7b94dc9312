/*
 * Ends the boat's trip when it enters a zone tagged "Destination": the zone is destroyed, and a
 * coroutine moves the boat to newPosition and hands over to the loader in two timed stages. The
 * landed_ flag is set before any of this, so the hand-over starts only once.
 */
#include "machines/Boat.h"

#include "machines/HandOff.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::game {

void Boat::Describe(reflect::ClassBuilder<Boat>& c) {
  c.Field("newPosition", &Boat::newPosition).Field("path", &Boat::path).Field("loader", &Boat::loader);
}
BW_REGISTER(Boat)

void Boat::OnTriggerEnter(physics::Collider& other) {
  Object& zone = other.GetObject();
  // Several colliders of the boat may enter in one step: one landing.
  if (landed_ || !zone.CompareTag("Destination") || zone.IsDestroyRequested()) return;
  landed_ = true;
  log::Line("Switch to loader");
  GetWorld().Destroy(&zone);
  handoff::Blink(*this);
  StartCoroutine(SwitchToLoader());
}

Routine Boat::SwitchToLoader() {
  co_await WaitForSeconds(kHandOffSec);
  if (Object* at = handoff::Linked(*this, newPosition, "newPosition")) {
    GetObject().SetPosition(at->position());
    GetObject().SetRotation(at->rotation());
  }
  handoff::Show(*this, path, true, "path");
  // The boat stops being driven here, while the loader is switched on only after the second wait.
  handoff::SetDriving(*this, &GetObject(), false);
  handoff::PointCamera(*this, handoff::Linked(*this, loader, "loader"));
  handoff::Brief(*this, "Drive loader to the destination");
  co_await WaitForSeconds(kReleaseSec);
  // Fetched again after the wait, as the loader may be gone by then.
  if (Object* released = loader.Get()) {
    handoff::SetDriving(*this, released, true);
    released->SetParent(nullptr);
    log::Line("Boat: the loader is released at the landing");
  }
}

}  // namespace bw::game
