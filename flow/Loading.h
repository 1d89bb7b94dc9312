#pragma once
// The loading screen: loads "GamePlay" in the background with its activation held back, shows
// the progress on a filled image while a car drives across, and shows the native advertisement
// meanwhile. Once the load waits only for activation the bar fills over 4 seconds, then the
// level replaces the loading screen and the advertisement is hidden. A load still below 0.9
// after giveUpSec gives up and returns to "MainMenu".
#include "platform/scenes/scenes.h"
#include "platform/ui/graphics.h"

namespace bw::game {

class Loading : public Component {
  BW_CLASS(Loading)
 public:
  Ref<ui::Image> fillImage;  ///< its fill amount shows the progress
  Ref<Object> car;           ///< drives to local X 1268 over 12 s
  float giveUpSec = 30.0f;   ///< game time after which a load still below 0.9 is abandoned
  /// The background load of "GamePlay"; owned by the scene service (valid as long as the World).
  scenes::AsyncOperation* async = nullptr;

  void Start() override;
  /// One progress step: fill to the load's progress and poll again, or fill up and activate.
  void _Loading();

 private:
  void FillTo(float amount, float seconds, void (Loading::*then)());
  void Activate();
  void PollLater();
  float shown_ = 0.0f;  // the bar's fill, written to fillImage when there is one
  double startedAt_ = 0;
  bool finishing_ = false;
};

}  // namespace bw::game
