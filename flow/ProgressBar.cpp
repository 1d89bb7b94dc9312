#include "flow/ProgressBar.h"

#include <algorithm>
#include <array>

#include "building/ColorManagement.h"
#include "flow/GameManager.h"
#include "flow/Preferences.h"
#include "platform/core/engine.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/ui/ui_tweens.h"

namespace bw::game {

void ProgressBar::Describe(reflect::ClassBuilder<ProgressBar>& c) {
  c.Field("progressBar", &ProgressBar::progressBar)
      .Field("quilloCredits", &ProgressBar::quilloCredits)
      .Field("allControls", &ProgressBar::allControls)
      .Field("craneConstrols", &ProgressBar::craneConstrols)
      .Field("progressCount", &ProgressBar::progressCount)
      .Field("fillImage", &ProgressBar::fillImage)
      .Field("totalObjects", &ProgressBar::totalObjects)
      .Handler("WaitInComplete", &ProgressBar::WaitInComplete);
}
BW_REGISTER(ProgressBar)

namespace {

// Levels whose bar visibility and item total are fixed; every other level keeps its scene's.
struct LevelBar {
  int level;
  bool visible;
  int total;
};
constexpr std::array<LevelBar, 7> kLevelBars{{
    {3, true, 12},
    {4, false, 12},  // 4 base panels, 6 modules, the well frame set down and the well built
    {5, false, 100},
    {6, true, 8},
    {7, true, 7},
    {9, true, 6},
    {10, false, 4},
}};

void SetActive(const Ref<Object>& object, bool on, const char* field) {
  if (Object* o = object.Get())
    o->SetActive(on);
  else
    log::Line(std::string("ProgressBar: ") + field + " is not set");
}

}  // namespace

void ProgressBar::Start() {
  level_ = Preferences::Instance().Level();
  const auto entry = std::find_if(kLevelBars.begin(), kLevelBars.end(),
                                  [this](const LevelBar& b) { return b.level == level_; });
  if (entry != kLevelBars.end()) {
    SetActive(progressBar, entry->visible, "progressBar");
    totalObjects = entry->total;
  }
  percentage = 0.0f;
  currCount = 0;
  SetLabel("0%");
  if (ui::Image* image = fillImage.Get())
    image->SetFillAmount(0.0f);
  else
    log::Line("ProgressBar: fillImage is not set");
  if (totalObjects <= 0)
    log::Line("ProgressBar: level " + text::Str(level_) + " has no item total (totalObjects " +
              text::Str(totalObjects) + "); items are counted but never complete the level");
}

void ProgressBar::SetLabel(const std::string& text) {
  if (ui::Text* label = progressCount.Get()) label->text = text;
}

void ProgressBar::Progress(int completeValue) {
  currCount += 1;
  if (totalObjects <= 0) {
    // Dividing by a missing total would give infinity and end the level at its first item.
    log::Line("ProgressBar: item " + text::Str(currCount) + " counted in level " + text::Str(level_) +
              ", but totalObjects is " + text::Str(totalObjects) + "; the bar does not complete the level");
    return;
  }
  // Single precision, count times 100 first: 1 of 12 reads "8.333333" and 12 of 12 is exactly 100.
  percentage = static_cast<float>(currCount) * 100.0f / static_cast<float>(totalObjects);
  completeValue_ = completeValue;
  SetLabel(text::Str(percentage));

  // One fill tween at a time: the new one starts from the fill shown now, so it never goes back.
  fill_.Kill();
  ui::Image* image = fillImage.Get();
  if (!image) {
    log::Line("ProgressBar: fillImage is not set; item " + text::Str(currCount) +
              " is counted without a fill");
    UpdateStep();
    return;
  }
  Ref<ProgressBar> self = this;
  fill_ = ui::DOFillAmount(*image, percentage / 100.0f, kFillSec).OnUpdate([self] {
    if (ProgressBar* bar = self.Get()) bar->UpdateStep();
  });
}

void ProgressBar::UpdateStep() {
  const ui::Image* image = fillImage.Get();
  const float fill = image ? image->fillAmount() : std::clamp(percentage / 100.0f, 0.0f, 1.0f);
  SetLabel(text::Str(static_cast<int>(fill * 100.0f)) + "%");  // the cast truncates toward zero

  // Each of the two steps below acts once, however many fill frames follow.
  if (level_ == 7 && percentage >= kPaintingPercent && !paintingAsked_) {
    paintingAsked_ = true;
    if (ColorManagement* painting = GetWorld().FindObjectOfType<ColorManagement>())
      painting->Done();
    else
      log::Line("ProgressBar: no ColorManagement in level 7; the painting cannot start");
  }
  if (percentage < static_cast<float>(completeValue_) || finished_) return;
  finished_ = true;
  if (level_ == 10) {
    // The final level ends on the maker's credits; no level-complete panel follows.
    log::Line("ProgressBar: level 10 is finished; the credits take over");
    if (Object* credits = quilloCredits.Get())
      credits->SetActive(true);
    else
      log::Line("ProgressBar: quilloCredits is not set; no credits are shown");
    SetActive(allControls, false, "allControls");
    SetActive(craneConstrols, false, "craneConstrols");
    return;
  }
  if (level_ == 7) SetActive(allControls, true, "allControls");
  Invoke("WaitInComplete", kCompleteDelaySec);
}

void ProgressBar::WaitInComplete() {
  log::Line("ProgressBar: level " + text::Str(level_) + " complete at " + text::Str(percentage) + "%");
  if (GameManager* manager = GetWorld().FindObjectOfType<GameManager>())
    manager->LevelComplete();
  else
    log::Line("ProgressBar: no GameManager in the scene; the level cannot be completed");
}

}  // namespace bw::game
