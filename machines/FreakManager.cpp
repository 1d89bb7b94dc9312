#include "machines/FreakManager.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/log/log.h"

// TODO: the excavator's class (machines/ExcavatorControl.h) is not in the tree yet. When it
// lands: include it, declare the "excavator" field in Describe, and write its four commands in
// Update (StateBody, StateLBow, StateArm, StateHand from "ExcvatorHor", "ExcvatorVer",
// "ArmHandVer", "ArmHandHor"). A conditional include is no way round: compiler caches keep the
// object built without the header after it appears.

namespace bw::game {

void FreakManager::Describe(reflect::ClassBuilder<FreakManager>& c) {
  c.Field("Crane", &FreakManager::Crane);
}
BW_REGISTER(FreakManager)

int FreakManager::AxisCommand(float v) {
  if (std::isnan(v)) return 0;
  if (v >= kDeadZone) return 1;
  if (v <= -kDeadZone) return -1;
  return 0;
}

void FreakManager::Start() {
  if (!Crane.Get())
    log::Line("FreakManager on '" + GetObject().Path() + "': neither excavator nor Crane is set");
}

void FreakManager::Update() {
  // Excavator first, then the crane; an unset (or destroyed) link is skipped on its own.
  if (CranController* c = Crane.Get()) {
    c->StateRotatPart = AxisCommand(input::GetAxis("SCranRotateHor"));
    c->StateScroll = AxisCommand(input::GetAxis("SCranRotateVer"));
  }
}

}  // namespace bw::game
