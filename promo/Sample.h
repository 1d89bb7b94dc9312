#pragma once
// The advertising layer's demonstration screen, in a development scene only: buttons that show
// ad sequences and the native ad, a click counter, and Escape to reload the scene. In a release
// build it switches itself off when it starts: no analytics, no reload.
#include "platform/ui/graphics.h"

namespace bw::game {

class Sample : public Component {
  BW_CLASS(Sample)
 public:
  Ref<ui::Text> text;         ///< the click counter
  Ref<ui::Text> txtRewarded;  ///< the money value
  Ref<Object> pnDone;         ///< shown after a click
  int count = 0;
  int money = 0;

  void Start() override;
  void Update() override;

  void ButtonClick();
  void resetDone();
  void btnReward();
  void btnShowNative();
  void btnHideNative();
  void btnOpenStore();
  void btnReloadScene();
};

}  // namespace bw::game
