/*
 * Turns SDL game-controller events into pad state in the input layer. Open starts the subsystem;
 * after that Handle keeps a map from SDL instance id to open controller, and passes button and
 * axis changes on under that same id. Two lookup functions translate SDL's codes, and a code they
 * do not know is dropped. The map also drives ReleaseAll and the closing of the controllers at the
 * end.
 */
#include "render_gl/impl/gamepad.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/input/input.h"
#include "platform/log/log.h"

namespace bw::render_gl {
namespace {

std::optional<input::PadButton> MapButton(Uint8 b) {
  using input::PadButton;
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DPadRight;
    default:
      return std::nullopt;
  }
}

// SDL's sticks read +y downwards; the game's read +1 up.
std::optional<std::pair<input::PadAxis, float>> MapAxis(Uint8 a, Sint16 raw) {
  using input::PadAxis;
  // Sint16 reaches one step further down than up: -32768 / 32767 is about -1.00003, so the low end
  // is clamped to keep v within -1 to 1.
  const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return std::pair{PadAxis::LeftX, v};
    case SDL_CONTROLLER_AXIS_LEFTY:
      return std::pair{PadAxis::LeftY, -v};
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return std::pair{PadAxis::RightX, v};
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return std::pair{PadAxis::RightY, -v};
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return std::pair{PadAxis::LeftTrigger, v};
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return std::pair{PadAxis::RightTrigger, v};
    default:
      return std::nullopt;
  }
}

}  // namespace

// Controllers are closed while their subsystem still runs. The subsystem is quit only if Open
// started it, since SDL counts starts and quits and an extra quit could end another user's share.
Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::Open(const std::string& mappingFile) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log::Line(std::string("pads: no game-controller support: ") + SDL_GetError());
    return false;
  }
  open_ = true;
  std::error_code ec;
  // The error_code overload makes a path that cannot be examined count as no file instead of
  // throwing.
  if (!mappingFile.empty() && std::filesystem::is_regular_file(mappingFile, ec)) {
    const int added = SDL_GameControllerAddMappingsFromFile(mappingFile.c_str());
    // A mapping file that SDL rejects costs only its extra mappings: the subsystem is running, so
    // Open still succeeds.
    if (added < 0)
      log::Line("pads: " + mappingFile + ": " + SDL_GetError());
    else
      log::Line("pads: " + std::to_string(added) + " mappings from " + mappingFile);
  }
  return true;
}

// The result says whether the event belonged to the pads, not whether it changed anything: a
// failed open or an unmapped button also gives true.
bool Gamepads::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);  // a device index here
      if (!pad) {
        log::Line(std::string("pads: cannot open a pad: ") + SDL_GetError());
        return true;
      }
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      // SDL counts opens of the same device, so closing here gives back just the second open; the
      // handle already in the map stays valid, and the input layer is not told of the pad twice.
      if (pads_.count(id)) {
        SDL_GameControllerClose(pad);  // reported twice (at start and by the event)
        return true;
      }
      pads_[id] = pad;
      input::ConnectPad(id);
      // SDL may have no name for a controller, and building a string from null is undefined, hence
      // the fallback.
      const char* name = SDL_GameControllerName(pad);
      log::Line(std::string("pads: connected ") + (name ? name : "a pad"));
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(e.cdevice.which);  // an instance id here
      // A pad that failed to open was never entered, so its removal has nothing to close or
      // report.
      if (it == pads_.end()) return true;
      SDL_GameControllerClose(it->second);
      pads_.erase(it);
      input::DisconnectPad(e.cdevice.which);
      log::Line("pads: disconnected a pad");
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (auto b = MapButton(e.cbutton.button))
        input::SetPadButton(e.cbutton.which, *b, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (auto a = MapAxis(e.caxis.axis, e.caxis.value))
        input::SetPadAxis(e.caxis.which, a->first, a->second);
      return true;
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;
    default:
      return false;
  }
}

// Writes the released state for the pads in the map without closing them, so they go on working
// with the next event. A control that is physically held stays released here until SDL reports a
// change.
void Gamepads::ReleaseAll() {
  for (auto& [id, pad] : pads_) {
    for (int b = 1; b < static_cast<int>(input::PadButton::Count); ++b)
      input::SetPadButton(id, static_cast<input::PadButton>(b), false);
    for (int a = 0; a < static_cast<int>(input::PadAxis::Count); ++a)
      input::SetPadAxis(id, static_cast<input::PadAxis>(a), 0.0f);
  }
}

}  // namespace bw::render_gl
