// The task progress bar: per-level totals and visibility, the fill and its label, and what 100 %
// does (complete once, the painting of level 7, the credits of level 10, nothing without a total).
#include "flow/ProgressBar.h"

#include "building/ColorManagement.h"
#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

class ProgressBarTest : public test::GameTest {
 protected:
  /// A level root with its bar, the shared game manager with its level-complete panel, and (on
  /// request) the painting manager with a briefing to show.
  void Build(int level, int configuredTotal = 0, bool panelActive = true, bool painting = false) {
    Prefs().Level(level);
    Object& gm = world.CreateObject("GameManager");
    complete = &world.CreateObject("pnLevelComplete", &gm);
    complete->SetActive(false);
    gm.AddComponent<GameManager>().pnLevelComplete = complete;

    Object& root = world.CreateObject("Level" + std::to_string(level));
    panel = &world.CreateObject("Bar", &root);
    panel->SetActive(panelActive);
    fill = &world.CreateObject("Fill", panel).AddComponent<ui::Image>();
    label = &world.CreateObject("Count", panel).AddComponent<ui::Text>();
    controls = &world.CreateObject("AllControls", &root);
    crane = &world.CreateObject("CraneControls", &root);
    credits = &world.CreateObject("Credits", &root);
    credits->SetActive(false);
    bar = &root.AddComponent<ProgressBar>();
    bar->progressBar = panel;
    bar->fillImage = fill;
    bar->progressCount = label;
    bar->allControls = controls;
    bar->craneConstrols = crane;
    bar->quilloCredits = credits;
    bar->totalObjects = configuredTotal;
    if (painting) {
      auto& mission = root.AddComponent<MissionAI>();
      Object& briefing = world.CreateObject("Mission", &root);
      mission.missionPanel = &briefing;
      mission.panelChild = &world.CreateObject("Child", &briefing);
      mission.txtStory = &world.CreateObject("Story", mission.panelChild.Get()).AddComponent<ui::Text>();
      Object& placing = world.CreateObject("Placing", &root);
      colors = &placing.AddComponent<ColorManagement>();
      colors->controls = &placing;
      colors->allControls = controls;
      colors->panleColor = &world.CreateObject("ColorPanel", &placing);
      colors->panlePlacin = &world.CreateObject("PlacingPanel", &placing);
      colors->btnDone = &world.CreateObject("Done", &placing);
      colors->btnDone->SetActive(false);
    }
    Frames(1);  // starts
  }
  /// Counts one item, then lets its fill tween run to the end.
  void Item(double settleSec = 2.1) {
    bar->Progress(100);
    RunFor(settleSec);
  }
  int Completions() const { return logs.Count("Level Complete Fun"); }

  ProgressBar* bar = nullptr;
  Object* panel = nullptr;
  ui::Image* fill = nullptr;
  ui::Text* label = nullptr;
  Object *controls = nullptr, *crane = nullptr, *credits = nullptr, *complete = nullptr;
  ColorManagement* colors = nullptr;
};

enum class End { Complete, Credits, Never };

struct LevelCase {
  int level;
  int configured;  // the scene's totalObjects
  int total;       // after start
  int visible;     // 1 shown, 0 hidden, -1 as configured (left untouched)
  End end;
};

class LevelBar : public ProgressBarTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelBar, SetsTotalAndVisibilityAndEndsAsTheLevelWants) {
  const LevelCase& c = GetParam();
  // The panel starts the other way round from what the level wants, so a missed switch shows.
  const bool startActive = c.visible == 0;
  Build(c.level, c.configured, startActive, c.level == 7);
  EXPECT_EQ(bar->totalObjects, c.total);
  EXPECT_EQ(panel->activeSelf(), c.visible == -1 ? startActive : c.visible == 1);
  EXPECT_EQ(label->text, "0%");
  EXPECT_EQ(fill->fillAmount(), 0.0f);

  const int items = c.total > 0 ? c.total : 3;
  for (int i = 0; i < items; ++i) {
    bar->Progress(100);
    Frames(1);
  }
  RunFor(6.0);
  EXPECT_EQ(Completions(), c.end == End::Complete ? 1 : 0);
  EXPECT_EQ(complete->activeSelf(), c.end == End::Complete);
  EXPECT_EQ(credits->activeSelf(), c.end == End::Credits);
  if (c.end == End::Credits) {
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_FALSE(crane->activeSelf());
    EXPECT_TRUE(logs.Contains("ProgressBar: level 10 is finished; the credits take over"));
  }
  if (c.level == 7) {
    EXPECT_TRUE(controls->activeSelf());  // painting hid them; 100 % brings them back
  }
  if (c.end == End::Never) {
    EXPECT_TRUE(logs.Contains("has no item total"));
    EXPECT_EQ(logs.Count("the bar does not complete the level"), items);
    EXPECT_EQ(label->text, "0%");
    EXPECT_EQ(bar->currCount, items);
  } else {
    EXPECT_EQ(label->text, "100%");
    EXPECT_EQ(fill->fillAmount(), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelBar,
    testing::Values(LevelCase{1, 1, 1, -1, End::Complete}, LevelCase{2, 1, 1, -1, End::Complete},
                    LevelCase{3, 0, 12, 1, End::Complete}, LevelCase{4, 0, 12, 0, End::Complete},
                    LevelCase{5, 3, 100, 0, End::Complete}, LevelCase{6, 0, 8, 1, End::Complete},
                    LevelCase{7, 0, 7, 1, End::Complete}, LevelCase{8, 2, 2, -1, End::Complete},
                    LevelCase{9, 99, 6, 1, End::Complete}, LevelCase{10, 0, 4, 0, End::Credits},
                    LevelCase{11, 0, 0, -1, End::Never},  // a level missing from the table, no total
                    LevelCase{12, -3, -3, -1, End::Never}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

struct RoundingCase {
  int total;
  std::vector<std::string> firstText;  // right after each call: the percentage as a number
  std::vector<std::string> settled;    // once the fill has arrived: whole percent, truncated
};

class FillRounding : public ProgressBarTest, public testing::WithParamInterface<RoundingCase> {};

TEST_P(FillRounding, LabelShowsTheTruncatedFill) {
  const RoundingCase& c = GetParam();
  Build(1, c.total);  // level 1 keeps the configured total
  for (int i = 0; i < c.total; ++i) {
    bar->Progress(100);
    EXPECT_EQ(label->text, c.firstText[i]) << "item " << i + 1;
    RunFor(2.05);
    EXPECT_EQ(label->text, c.settled[i]) << "item " << i + 1;
    EXPECT_FLOAT_EQ(fill->fillAmount(), static_cast<float>(i + 1) / c.total) << "item " << i + 1;
  }
  EXPECT_EQ(bar->percentage, 100.0f);  // exactly: the last item completes
  EXPECT_EQ(fill->fillAmount(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Totals, FillRounding,
    testing::Values(
        RoundingCase{3, {"33.33333", "66.66666", "100"}, {"33%", "66%", "100%"}},
        RoundingCase{7,
                     {"14.28571", "28.57143", "42.85714", "57.14286", "71.42857", "85.71429", "100"},
                     {"14%", "28%", "42%", "57%", "71%", "85%", "100%"}},
        RoundingCase{12,
                     {"8.333333", "16.66667", "25", "33.33333", "41.66667", "50", "58.33333", "66.66666",
                      "75", "83.33334", "91.66666", "100"},
                     {"8%", "16%", "25%", "33%", "41%", "50%", "58%", "66%", "75%", "83%", "91%", "100%"}}),
    [](const auto& info) { return "Of" + std::to_string(info.param.total); });

TEST_F(ProgressBarTest, OverlappingCallsNeverShowALowerPercentage) {
  Build(3);
  auto& tweens = world.Service<tween::TweenSystem>();
  bar->Progress(100);
  RunFor(0.5);
  const int live = tweens.ActiveCount();
  bar->Progress(100);
  EXPECT_EQ(tweens.ActiveCount(), live);  // the running fill was killed before the new one began
  bar->Progress(100);
  EXPECT_EQ(tweens.ActiveCount(), live);
  float lastFill = fill->fillAmount();
  int lastShown = 0;
  for (int f = 0; f < 150; ++f) {
    Frames(1);
    ASSERT_GE(fill->fillAmount(), lastFill) << "frame " << f;
    const int shown = std::stoi(label->text);
    ASSERT_GE(shown, lastShown) << "frame " << f;
    lastFill = fill->fillAmount();
    lastShown = shown;
  }
  EXPECT_EQ(label->text, "25%");
}

TEST_F(ProgressBarTest, HundredPercentActsOnceAndLaterCallsChangeNothing) {
  Build(3);
  for (int i = 0; i < 12; ++i) Item(0.1);
  // Completion: 2 s after the first fill frame at 100 %, then the panel 3 s later (about 5 s).
  RunFor(4.8);
  EXPECT_FALSE(complete->activeSelf());
  for (int i = 0; i < 3; ++i) Item(0.5);  // more items after 100 %: 108 %, 116 %, 125 %
  RunFor(5.0);
  EXPECT_TRUE(complete->activeSelf());
  EXPECT_EQ(Completions(), 1);
  EXPECT_EQ(logs.Count("ProgressBar: level 3 complete"), 1);  // one completion wait, not one per frame
  EXPECT_EQ(bar->percentage, 125.0f);
  EXPECT_EQ(label->text, "100%");
  EXPECT_EQ(fill->fillAmount(), 1.0f);
}

TEST_F(ProgressBarTest, PanelFollowsAboutFiveSecondsAfterTheLastItem) {
  Build(3);
  for (int i = 0; i < 11; ++i) Item(0.05);
  bar->Progress(100);
  RunFor(5.0);  // 2 s wait from the first fill frame, then 3 s in the game manager
  EXPECT_FALSE(complete->activeSelf());
  Frames(2);
  EXPECT_TRUE(complete->activeSelf());
}

struct PaintingCase {
  int level;
  int paintAt;  // item that starts the painting; 0: never
};

class PaintingStart : public ProgressBarTest, public testing::WithParamInterface<PaintingCase> {};

TEST_P(PaintingStart, AtTheEightyPercentItemOfLevelSevenOnly) {
  const PaintingCase& c = GetParam();
  Build(c.level, 5, true, true);
  const int items = bar->totalObjects;
  for (int i = 1; i <= items; ++i) {
    Item();
    EXPECT_EQ(colors->once, c.paintAt > 0 && i >= c.paintAt) << "item " << i;
    EXPECT_EQ(colors->btnDone->activeSelf(), c.paintAt > 0 && i >= c.paintAt) << "item " << i;
  }
  // Dozens of fill frames at 80 % and above: one slide, one briefing.
  EXPECT_EQ(logs.Count("Briefing: Paint your beach house"), c.paintAt > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, PaintingStart,
                         testing::Values(PaintingCase{7, 6}, PaintingCase{3, 0}, PaintingCase{6, 0},
                                         PaintingCase{9, 0}, PaintingCase{1, 0}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
}  // namespace bw::game
