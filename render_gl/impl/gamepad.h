#pragma once
// Game pads through SDL's game-controller interface: its built-in mapping database, more from
// SDL_GAMECONTROLLERCONFIG (read by SDL itself) and from a mapping file, hot-plug. Each pad's
// buttons and sticks go to bw::input by SDL's instance id; the input layer picks the pad that
// drives.
#include <SDL.h>

#include <map>
#include <string>

namespace bw::render_gl {

class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  /// Starts SDL's game-controller subsystem and adds the mappings of `mappingFile` (SDL's
  /// gamecontrollerdb.txt format) if it exists. False, with a log line, when there is no
  /// subsystem: the game plays on without pads.
  bool Open(const std::string& mappingFile);
  /// Takes the game-controller events (SDL_CONTROLLER*); false for any other event.
  bool Handle(const SDL_Event& e);
  /// Lets go of every button and stick (the window lost the focus).
  void ReleaseAll();
  int Connected() const { return static_cast<int>(pads_.size()); }

 private:
  bool open_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

}  // namespace bw::render_gl
