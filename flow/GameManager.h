#pragma once
// Frames the play of one level: the please-wait overlay, the controls and pause panels, the
// level-complete and game-over panels after their delays, the unlock of the next level, the
// full-screen fade, and the buttons that leave the level.
#include <string>

#include "flow/LevelManager.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"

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
  /// On the level-complete panel: the level's time, the player's best time for the level, and
  /// a mark shown only when this run set a new best. Each may be unset (logged).
  Ref<ui::Text> txtLevelTime;
  Ref<ui::Text> txtBestTime;
  Ref<Object> newBestMark;
  /// On the game-over panel: why the level was lost. May be unset (logged).
  Ref<ui::Text> txtGameOverReason;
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
  /// The level is lost. Acts once; a completed level cannot be lost. `reason` is the sentence
  /// the game-over panel shows ("The excavator fell off the beach").
  void GameOver(const std::string& reason);
  /// The scene binding's form: lost for no reason the level names.
  void GameOver() { GameOver(kLostReason); }
  static constexpr const char* kLostReason = "The level was lost";
  /// The sentence for a machine that fell off the world: "The jet ski fell off the beach" for
  /// an object named "JetSki".
  static std::string FellReason(const Object& machine);
  /// Game seconds since the level started, stopped when it was completed or lost.
  float LevelTime() const;
  /// "1:05.3": minutes, seconds and tenths.
  static std::string FormatTime(float seconds);
  const std::string& LostReason() const { return lostReason_; }
  /// This run set the player's best time for the level (known once it is completed).
  bool NewBest() const { return newBest_; }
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
  float levelStart_ = 0.0f;
  float levelEnd_ = -1.0f;  // set when the level is completed or lost
  bool newBest_ = false;
  int bestMs_ = 0;  // the best time after this run, milliseconds; 0: none
  std::string lostReason_;
};

}  // namespace bw::game
