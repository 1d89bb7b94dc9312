#pragma once
// The level's task progress bar: counts finished items of the level's building work, shows the
// percentage on a bar and a label, and ends the level when 100 % is reached. In level 7 it also
// starts the painting at 80 %, and in level 10 it hands over to the maker's credits instead of
// completing the level. Lives on the level root.
#include "flow/TaskCount.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace bw::game {

class ProgressBar : public Component, public TaskCount {
  BW_CLASS(ProgressBar)
 public:
  Ref<Object> progressBar;      ///< the visible bar panel; shown or hidden per level at start
  Ref<Object> quilloCredits;    ///< the maker's credits screen, activated at 100 % in level 10
  Ref<Object> allControls;      ///< every on-screen control panel of the level
  Ref<Object> craneConstrols;   ///< the crane's control panel (hidden at 100 % in level 10)
  Ref<ui::Text> progressCount;  ///< the percentage label
  Ref<ui::Image> fillImage;     ///< the bar's fill, fill amount 0 to 1
  /// Finished items that make 100 %. Set per level at start (levels 3 to 7, 9, 10); other
  /// levels use the configured value. 0 or less: items are counted but never complete the level.
  int totalObjects = 0;
  float percentage = 0.0f;  ///< working: 0 to 100, above 100 after extra items
  int currCount = 0;        ///< working: finished items so far

  void Start() override;
  int CountDone() const override { return currCount; }
  int CountTotal() const override { return totalObjects; }

  /// Counts one finished item. `completeValue` is the percentage at which the level counts as
  /// complete; every caller passes 100. Starts a 2-second fill tween from the current fill
  /// (killing the one still running, so the fill never goes back).
  void Progress(int completeValue);
  /// Calls the scene's GameManager.LevelComplete(); run 2 s (scaled) after the bar reaches 100 %.
  void WaitInComplete();

  /// Seconds the fill takes to reach a new value.
  static constexpr float kFillSec = 2.0f;
  /// Seconds of scaled time between reaching 100 % and WaitInComplete().
  static constexpr float kCompleteDelaySec = 2.0f;
  /// The bar's percentage from which level 7 switches to painting.
  static constexpr float kPaintingPercent = 80.0f;

 private:
  /// Runs on every update of the fill tween: the label, and what 80 % and 100 % do.
  void UpdateStep();
  void SetLabel(const std::string& text);

  tween::Tween fill_;
  int level_ = 0;               // the level played, read at start
  int completeValue_ = 100;     // of the Progress call whose tween is running
  bool paintingAsked_ = false;  // ColorManagement.Done() has been called
  bool finished_ = false;       // 100 % has acted (completion scheduled, or the credits shown)
};

}  // namespace bw::game
