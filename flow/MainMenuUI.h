#pragma once
// The main menu: Play opens the level selection, More Games and Rate Us open the store pages
// the advertising facade chooses, Exit asks before quitting. Every button clicks through the
// menu's own audio source.
#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace bw::game {

class MainMenuUI : public Component {
  BW_CLASS(MainMenuUI)
 public:
  Ref<audio::AudioClip> BtnClickClip;
  Ref<audio::AudioSource> srcBtnClick;  ///< added to this object at start
  Ref<Object> MainMenu;                 ///< the main menu panel
  Ref<Object> panelLevel;               ///< the level selection panel
  Ref<Object> exit_Panel;               ///< the exit confirmation

  void Start() override;

  void btn_Play();
  void btn_More_Fun();
  void btn_RateUs();
  void btn_Exit();
  void btn_Exit_Yes();
  void btn_Exit_No();
  /// The click sound, restarted when it plays.
  void PlaySound();
};

}  // namespace bw::game
