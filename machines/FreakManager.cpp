#include "machines/FreakManager.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/log/log.h"

namespace bw::game {

void FreakManager::Describe(reflect::ClassBuilder<FreakManager>& c) {
  c.Field("excavator", &FreakManager::excavator).Field("Crane", &FreakManager::Crane);
}
BW_REGISTER(FreakManager)

int FreakManager::AxisCommand(float v) {
  if (std::isnan(v)) return 0;
  if (v >= kDeadZone) return 1;
  if (v <= -kDeadZone) return -1;
  return 0;
}

void FreakManager::Start() {
  if (!excavator.Get() && !Crane.Get())
    log::Line("FreakManager on '" + GetObject().Path() + "': neither excavator nor Crane is set");
}

void FreakManager::Update() {
  // Excavator first, then the crane; an unset (or destroyed) link is skipped on its own.
  if (ExcavatorControl* e = excavator.Get()) {
    e->StateBody = AxisCommand(input::GetAxis("ExcvatorHor"));
    e->StateLBow = AxisCommand(input::GetAxis("ExcvatorVer"));
    e->StateArm = AxisCommand(input::GetAxis("ArmHandVer"));
    e->StateHand = AxisCommand(input::GetAxis("ArmHandHor"));
  }
  if (CranController* c = Crane.Get()) {
    c->StateRotatPart = AxisCommand(input::GetAxis("SCranRotateHor"));
    c->StateScroll = AxisCommand(input::GetAxis("SCranRotateVer"));
  }
}

}  // namespace bw::game
