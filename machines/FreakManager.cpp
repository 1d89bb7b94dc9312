#include "machines/FreakManager.h"

#include <cmath>

#include "platform/input/actions.h"
#include "platform/input/input.h"
#include "platform/log/log.h"

namespace bw::game {

void FreakManager::Describe(reflect::ClassBuilder<FreakManager>& c) {
  c.Field("excavator", &FreakManager::excavator).Field("Crane", &FreakManager::Crane);
}
BW_REGISTER(FreakManager)

namespace {
using input::Binding;
using input::Key;
using input::PadAxis;
using input::PadButton;

Binding K(Key k) { return Binding::OfKey(k); }
Binding Stick(PadAxis a, bool plus) { return Binding::OfPadAxis(a, plus); }

// The machines' rows of the action table. Keys: two clusters no other game key uses (Space is
// the handbrake, Escape is Back, digits 7-0 set the time scale in development builds). Pad: the
// joints worked together sit on different sticks (swing and boom on the left, arm and bucket on
// the right; the crane's slew on the left, its trolley on the right), and the rope and the
// pump's turning on the shoulder buttons.
bool AddMachineActions() {
  bool ok = true;
  auto axis = [&](std::string_view id, std::string_view group, std::string_view label, const char* name,
                  int sign, Key key, Binding pad) {
    ok = input::AddAction({id, group, label, name, sign, "", "", {K(key), pad}}) && ok;
  };
  axis("excavator.swingRight", "excavator", "swing right", FreakManager::kSwingAxis, 1, Key::E,
       Stick(PadAxis::LeftX, true));
  axis("excavator.swingLeft", "excavator", "swing left", FreakManager::kSwingAxis, -1, Key::Q,
       Stick(PadAxis::LeftX, false));
  axis("excavator.boomUp", "excavator", "boom up", FreakManager::kBoomAxis, 1, Key::R,
       Stick(PadAxis::LeftY, true));
  axis("excavator.boomDown", "excavator", "boom down", FreakManager::kBoomAxis, -1, Key::F,
       Stick(PadAxis::LeftY, false));
  axis("excavator.armUp", "excavator", "arm up", FreakManager::kArmAxis, 1, Key::T,
       Stick(PadAxis::RightY, true));
  axis("excavator.armDown", "excavator", "arm down", FreakManager::kArmAxis, -1, Key::G,
       Stick(PadAxis::RightY, false));
  axis("excavator.bucketOpen", "excavator", "bucket open", FreakManager::kBucketAxis, 1, Key::X,
       Stick(PadAxis::RightX, true));
  axis("excavator.bucketCurl", "excavator", "bucket curl", FreakManager::kBucketAxis, -1, Key::Z,
       Stick(PadAxis::RightX, false));
  axis("crane.slewRight", "crane", "slew right", FreakManager::kSlewAxis, 1, Key::L,
       Stick(PadAxis::LeftX, true));
  axis("crane.slewLeft", "crane", "slew left", FreakManager::kSlewAxis, -1, Key::J,
       Stick(PadAxis::LeftX, false));
  axis("crane.trolleyOut", "crane", "trolley out", FreakManager::kTrolleyAxis, 1, Key::I,
       Stick(PadAxis::RightY, true));
  axis("crane.trolleyIn", "crane", "trolley in", FreakManager::kTrolleyAxis, -1, Key::K,
       Stick(PadAxis::RightY, false));
  auto hold = [&](std::string_view id, std::string_view group, std::string_view label,
                  std::string_view button, Key key, PadButton pad) {
    ok = input::AddAction({id, group, label, "", 0, "", button, {K(key), Binding::OfPad(pad)}}) && ok;
  };
  hold("crane.hookUp", "crane", "hook up (shorter rope)", "btnHookUp", Key::U, PadButton::LeftShoulder);
  hold("crane.hookDown", "crane", "hook down (longer rope)", "btnHookDown", Key::O, PadButton::RightShoulder);
  hold("pump.turnLeft", "pump", "turn the nozzle left", "btnTurnLeft", Key::N, PadButton::LeftShoulder);
  hold("pump.turnRight", "pump", "turn the nozzle right", "btnTurnRight", Key::M, PadButton::RightShoulder);
  return ok;
}
const bool kMachineActionsAdded = AddMachineActions();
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
