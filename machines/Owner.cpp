/*
 * Waits for one of two named objects to enter the owner's trigger, then blinks and starts the
 * matching coroutine, which passes control to the car or the jet ski and destroys the owner. The
 * flag handingOver_ is set before the coroutine starts and never cleared, so the first arrival
 * decides which hand-off runs.
 */
#include "machines/Owner.h"

#include "machines/HandOff.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::game {

void Owner::Describe(reflect::ClassBuilder<Owner>& c) {
  c.Field("car", &Owner::car)
      .Field("driver", &Owner::driver)
      .Field("arrows", &Owner::arrows)
      .Field("jet", &Owner::jet)
      .Field("checkPoints", &Owner::checkPoints)
      .Field("progressBar", &Owner::progressBar);
}
BW_REGISTER(Owner)

void Owner::OnTriggerEnter(physics::Collider& other) {
  // One hand-off per owner: a second walker or marker entering during the 1.5 s starts nothing.
  if (handingOver_) return;
  Object& body = other.GetObject();
  if (body.name() == kWalkerName) {
    handingOver_ = true;
    log::Line("Switch to car");
    handoff::Blink(*this);
    StartCoroutine(SwitchToCar());
  } else if (body.name() == kJetName && !body.IsDestroyRequested()) {
    // Unlike the walker, the boarding marker is destroyed on arrival; one that is already due for
    // destruction is not accepted.
    handingOver_ = true;
    GetWorld().Destroy(&body);
    handoff::Blink(*this);
    StartCoroutine(SwitchToJet());
  }
}

Routine Owner::SwitchToCar() {
  co_await WaitForSeconds(kHandOffSec);
  handoff::SetDriving(*this, handoff::Linked(*this, car, "car"), true);
  handoff::Show(*this, driver, true, "driver");
  handoff::Brief(*this, "Follow arrow and reach to the beach house");
  handoff::Show(*this, arrows, true, "arrows");
  // Destruction comes last because the steps above still read the owner's links and pass the owner
  // to the helpers.
  GetWorld().Destroy(&GetObject());
}

Routine Owner::SwitchToJet() {
  co_await WaitForSeconds(kHandOffSec);
  Object* jetSki = handoff::Linked(*this, jet, "jet");
  handoff::SetDriving(*this, jetSki, true);
  handoff::PointCamera(*this, jetSki);
  handoff::Brief(*this, "Drive to the chec points");
  handoff::Show(*this, checkPoints, true, "checkPoints");
  handoff::Show(*this, progressBar, true, "progressBar");
  GetWorld().Destroy(&GetObject());
}

}  // namespace bw::game
