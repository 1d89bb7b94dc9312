#pragma once
// Development keys for the global time scale: 7 freezes, 8 and 9 slow down, 0 restores normal
// speed. Only in development builds: a release build never changes the time scale by key.
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace bw::game {

class KeyPressPaused : public Component {
  BW_CLASS(KeyPressPaused)
 public:
  input::Key motionSlow0 = input::Key::Alpha7;   ///< time scale 0
  input::Key motionSlow1 = input::Key::Alpha8;   ///< 0.05
  input::Key motionMedium = input::Key::Alpha9;  ///< 0.3
  input::Key motionFast = input::Key::Alpha0;    ///< 1

  void Update() override;
};

}  // namespace bw::game
