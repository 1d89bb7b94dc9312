#pragma once
// Prepares a level's players at their start points, switches the driving controls on, and
// owns the mission briefing: a panel that slides in with the current mission sentence.
#include <string>

#include "platform/audio/audio.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace bw::game {

class MissionAI : public Component {
  BW_CLASS(MissionAI)
 public:
  Ref<audio::AudioClip> buttonSound;
  Ref<audio::AudioSource> audioSource;
  Ref<Object> firstPlayer;  ///< optional: the level's first vehicle
  Ref<Object> driver;       ///< optional: shown with the first vehicle
  Ref<Object> firstPlayerPosition;
  Ref<Object> secondPlayer, thirdPlayer;  ///< optional
  Ref<Object> secondPlayerPosition, thirdPlayerPosition;
  Ref<ui::Text> txtStory;  ///< the mission sentence inside the briefing
  std::string levelStory;  ///< the level's opening sentence
  Ref<Object> missionPanel;
  Ref<Object> panelChild;     ///< sliding content: local Y 0 shown, 1601 hidden
  Ref<Object> driveControls;  ///< optional
  Ref<Object> evnronmnetObjects;

  void Start() override;
  /// Slides the briefing in with the sentence now in txtStory.
  void ShowBriefening();
  /// Writes `sentence` as the mission text, then slides the briefing in with it.
  void Brief(const std::string& sentence);
  /// The briefing's close button.
  void HideBriefening();

  static constexpr float kHiddenY = 1601.0f;
  static constexpr float kSlideSec = 0.5f;

 private:
  void Place(const Ref<Object>& player, const Ref<Object>& start, const char* startField);
  tween::Tween slide_;
};

}  // namespace bw::game
