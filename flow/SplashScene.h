#pragma once
// The splash: the large activity indicator, then "MainMenu" three seconds later.
#include "platform/core/engine.h"

namespace bw::game {

class SplashScene : public Component {
  BW_CLASS(SplashScene)
 public:
  void Start() override;

 private:
  Routine WaitAndLoadMenu();
};

}  // namespace bw::game
