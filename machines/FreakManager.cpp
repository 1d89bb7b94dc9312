#include "machines/FreakManager.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/log/log.h"

namespace bw::game {

void FreakManager::Describe(reflect::ClassBuilder<FreakManager>& c) {
  c.Field("excavator", &FreakManager::excavator).Field("Crane", &FreakManager::Crane);
}
BW_REGISTER(FreakManager)

namespace {
using input::Key;
// The machine axes on two key clusters that no other game key uses (Space is the handbrake,
// Escape reloads, digits 7-0 set the time scale, U/O hold the crane's rope buttons).
const bool kKeysAdded =
    input::AddKeyAxis({FreakManager::kSwingAxis,
                       {Key::E, Key::None},
                       {Key::Q, Key::None},
                       "excavator: swing right / left"}) &&
    input::AddKeyAxis(
        {FreakManager::kBoomAxis, {Key::R, Key::None}, {Key::F, Key::None}, "excavator: boom up / down"}) &&
    input::AddKeyAxis(
        {FreakManager::kArmAxis, {Key::T, Key::None}, {Key::G, Key::None}, "excavator: arm up / down"}) &&
    input::AddKeyAxis({FreakManager::kBucketAxis,
                       {Key::X, Key::None},
                       {Key::Z, Key::None},
                       "excavator: bucket open / curl"}) &&
    input::AddKeyAxis({FreakManager::kSlewAxis,
                       {Key::L, Key::None},
                       {Key::J, Key::None},
                       "tower crane: slew right / left"}) &&
    input::AddKeyAxis({FreakManager::kTrolleyAxis,
                       {Key::I, Key::None},
                       {Key::K, Key::None},
                       "tower crane: trolley out / in"});
}  // namespace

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
    e->StateBody = AxisCommand(input::GetAxis(kSwingAxis));
    e->StateLBow = AxisCommand(input::GetAxis(kBoomAxis));
    e->StateArm = AxisCommand(input::GetAxis(kArmAxis));
    e->StateHand = AxisCommand(input::GetAxis(kBucketAxis));
  }
  if (CranController* c = Crane.Get()) {
    c->StateRotatPart = AxisCommand(input::GetAxis(kSlewAxis));
    c->StateScroll = AxisCommand(input::GetAxis(kTrolleyAxis));
  }
}

}  // namespace bw::game
