#include "machines/FreakManager.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/log/log.h"

// The excavator's class lands in its own file pair; until a build has it, the excavator link
// is left out and only the crane is served.
#if __has_include("machines/ExcavatorControl.h")
#include "machines/ExcavatorControl.h"
#define BW_FREAK_HAS_EXCAVATOR 1
#endif

namespace bw::game {

void FreakManager::Describe(reflect::ClassBuilder<FreakManager>& c) {
#ifdef BW_FREAK_HAS_EXCAVATOR
  c.Field("excavator", &FreakManager::excavator);
#endif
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
  bool any = Crane.Get() != nullptr;
#ifdef BW_FREAK_HAS_EXCAVATOR
  any = any || excavator.Get() != nullptr;
#endif
  if (!any) log::Line("FreakManager on '" + GetObject().Path() + "': neither excavator nor Crane is set");
}

void FreakManager::Update() {
  // Excavator first, then the crane; an unset (or destroyed) link is skipped on its own.
#ifdef BW_FREAK_HAS_EXCAVATOR
  if (ExcavatorControl* e = excavator.Get()) {
    e->StateBody = AxisCommand(input::GetAxis("ExcvatorHor"));
    e->StateLBow = AxisCommand(input::GetAxis("ExcvatorVer"));
    e->StateArm = AxisCommand(input::GetAxis("ArmHandVer"));
    e->StateHand = AxisCommand(input::GetAxis("ArmHandHor"));
  }
#endif
  if (CranController* c = Crane.Get()) {
    c->StateRotatPart = AxisCommand(input::GetAxis("SCranRotateHor"));
    c->StateScroll = AxisCommand(input::GetAxis("SCranRotateVer"));
  }
}

}  // namespace bw::game
