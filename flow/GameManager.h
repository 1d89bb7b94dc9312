#pragma once
// Frames the play of one level: the please-wait overlay, the controls and pause panels, the
// level-complete and game-over panels after their delays, the unlock of the next level, the
// full-screen fade, and the buttons that leave the level.
#include "flow/LevelManager.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/tween/tween.h"

namespace bw::game {

class GameManager : public Component {
  BW_CLASS(GameManager)
 public:
  Ref<anim::Animation> fadAnimation;  ///< plays "FadInFadOut" on the fade screen
  Ref<Object> pnLevelComplete;
  Ref<Object> pnGamePlay;
  Ref<Object> pnGameOver;
  Ref<Object> pnPause;
  Ref<Object> nextButton;
  Ref<Object> pnPleaseWait;
  Ref<Object> fadScreen;
  /// One line on the level-complete panel, "Progress could not be saved": shown with the panel
  /// when the unlock could not be stored. May be unset (logged).
  Ref<Object> txtNotSaved;
  Ref<LevelManager> levelManager;  ///< configured, or found at start
  Ref<Object> emptyObject;         ///< its scale tween times the please-wait overlay
  Ref<audio::AudioClip> buttonClick;
  bool isCompleted = false;
  bool isOver = false;
  Ref<audio::AudioSource> audioSource;  ///< taken from the object named "GameManager"

  /// At or below this world height a machine has fallen off the world: the level is lost.
  static constexpr float kFallY = -114.59f;
  /// The fade screen takes pointers only while at least this opaque: during its ramps the
  /// level shows through and stays clickable.
  static constexpr float kFadeBlocksAlpha = 0.9f;

  void Awake() override;
  void Start() override;
  /// Loses the level when a drivable machine has fallen off the world.
  void FixedUpdate() override;
  /// Lets the fade screen take pointers only while it covers the screen.
  void Update() override;

  /// The level's goal is reached. Acts once; a lost level cannot be completed.
  void LevelComplete();
  /// The level is lost. Acts once; a completed level cannot be lost.
  void GameOver();
  /// The 4-second full-screen fade that hides a scene change.
  void BlinkingScreen();

  /// Ignored once the level is complete or lost: the outcome's wait runs to its panel.
  void btn_pause();
  void btn_resume();
  void btn_Next();
  void btn_Replay();
  void btn_MainMenu();
  void btn_moreFun();
  void btn_rate_Now();

  /// The number of level roots, or 10 when no level manager can be found.
  int LevelCount() const;

 private:
  Routine waitlevelComplete();
  Routine waitGameOver();
  Routine lateMenuGo();
  void ShowPanel(const Ref<Object>& panel, bool on, const char* field);
  void PlayClick();
  void LeaveLevel(const char* scene);

  tween::Tween fade_;
  glm::vec3 fadScreenScale_{1.0f};
  bool fadScaleKnown_ = false;
  bool unlockNotSaved_ = false;
};

}  // namespace bw::game
