// The shipped levels' UI at the window sizes players use: with the briefing open and in play,
// nothing drawn runs off the screen, no on-screen pad covers the briefing, and no two pads
// cover each other (at 4:3 the excavator's pad once covered the loader's).
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "machines/AxisButton.h"
#include "platform/os/outcome.h"
#include "platform/scenes/scenes.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw {
namespace {

bool Overlap(glm::vec4 a, glm::vec4 b) {
  // Touching edges are no overlap; a pixel of rounding is allowed.
  return a.x + a.z > b.x + 1 && b.x + b.z > a.x + 1 && a.y + a.w > b.y + 1 && b.y + b.w > a.y + 1;
}

std::string Text(glm::vec4 r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.z)) +
         " x " + std::to_string(int(r.w)) + ")";
}

struct Size {
  int w, h;
};

class LayoutAtWindowSizes : public test::GameTest,
                            public ::testing::WithParamInterface<std::tuple<int, Size>> {
 protected:
  // What is drawn across an edge of the screen, one line each. Something wholly off screen is
  // parked there on purpose (a panel that slides in later); a cover larger than the screen (the
  // fade) spans it on purpose.
  std::string OffScreen() {
    auto& ui = world.Service<ui::UiSystem>();
    const glm::vec2 screen = ui.ScreenSize();
    std::string out;
    for (const ui::DrawItem& item : ui.BuildDrawList()) {
      if (item.color.w <= 0.0f || !item.object.Get()) continue;
      const glm::vec4 r = item.rect;
      if (r.x <= 0 && r.y <= 0 && r.x + r.z >= screen.x && r.y + r.w >= screen.y) continue;
      if (!Overlap(r, {0, 0, screen.x, screen.y})) continue;
      if (r.x >= -1 && r.y >= -1 && r.x + r.z <= screen.x + 1 && r.y + r.w <= screen.y + 1) continue;
      out += item.object->Path() + " at " + Text(r) + " runs off the screen\n";
    }
    return out;
  }
  // Pads (and the objective panel, which stays up in play) that cover one another, or `panel`
  // when given, one line each.
  std::string PadsOver(const Object* panel) {
    auto& ui = world.Service<ui::UiSystem>();
    std::vector<Object*> pads;
    for (game::AxisButton* pad : world.FindObjectsOfType<game::AxisButton>())
      pads.push_back(&pad->GetObject());
    if (Object* objective = world.Find("pnGamePlay/ObjectivePanel")) pads.push_back(objective);
    const glm::vec4 briefing = panel ? ui.ScreenRect(*panel) : glm::vec4(0);
    // Each rect once: every ScreenRect lays out the whole scene again.
    std::vector<glm::vec4> rects;
    for (const Object* pad : pads) rects.push_back(ui.ScreenRect(*pad));
    std::string out;
    for (size_t i = 0; i < pads.size(); ++i) {
      const glm::vec4 a = rects[i];
      if (panel && Overlap(a, briefing))
        out += pads[i]->Path() + " at " + Text(a) + " covers the briefing at " + Text(briefing) + "\n";
      for (size_t j = i + 1; j < pads.size(); ++j) {
        const glm::vec4 b = rects[j];
        if (Overlap(a, b))
          out += pads[i]->Path() + " at " + Text(a) + " covers " + pads[j]->Path() + " at " + Text(b) + "\n";
      }
    }
    return out;
  }
};

TEST_P(LayoutAtWindowSizes, NothingOffScreenAndNoPadOverTheBriefing) {
  const auto [level, size] = GetParam();
  os::ClearOutcome();
  Prefs()._level = level;
  Prefs().Save();
  world.Service<ui::UiSystem>().SetScreenSize(size.w, size.h);
  auto& scenes = world.Service<scenes::SceneService>();
  ASSERT_TRUE(scenes.LoadContent(std::filesystem::path(BW_SOURCE_DIR) / "content"));
  scenes.LoadScene("GamePlay");
  const std::string root = "Level" + std::to_string(level);
  // The briefing slides in once the level's opening is over (a conversation in level 1, the
  // loading cover): the moment its OK takes a click, the player sees it.
  const std::string briefing = root + "/LevelCanvas/missionPanel/panelChild";
  Object* panel = nullptr;
  bool clicked = false;
  for (int frame = 0; frame < 60 * 40 && !clicked; ++frame) {
    Frames(1);
    panel = world.Find(briefing);
    Object* ok = world.Find(briefing + "/btnClose");
    if (!panel || !ok || std::abs(panel->localPosition().y) > 0.5f) continue;
    // Click only queues the press for the frame's UI events: the screen checked after it is
    // the one the click reaches. (Checked only then: every rect lays out the whole scene.)
    clicked = world.Service<ui::UiSystem>().Click(*ok);
    if (clicked) {
      EXPECT_EQ(OffScreen(), "") << "briefing open at " << size.w << " x " << size.h;
      EXPECT_EQ(PadsOver(panel), "") << "briefing open at " << size.w << " x " << size.h;
    }
  }
  ASSERT_TRUE(clicked) << "the briefing of level " << level << " never took a click";
  // Level 7 is worked by dragging fittings, with no pads; the others show theirs with the briefing.
  if (level != 7) {
    ASSERT_FALSE(world.FindObjectsOfType<game::AxisButton>().empty()) << "no pads to check";
  }
  RunFor(1.0);
  EXPECT_EQ(OffScreen(), "") << "in play at " << size.w << " x " << size.h;
  EXPECT_EQ(PadsOver(nullptr), "") << "in play at " << size.w << " x " << size.h;
  os::ClearOutcome();
}

INSTANTIATE_TEST_SUITE_P(Levels, LayoutAtWindowSizes,
                         ::testing::Combine(::testing::Values(1, 2, 4, 7),
                                            ::testing::Values(Size{1280, 720}, Size{1920, 1080},
                                                              Size{1024, 768}, Size{800, 600})),
                         [](const auto& info) {
                           const Size s = std::get<1>(info.param);
                           return "level" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::to_string(s.w) + "x" + std::to_string(s.h);
                         });

}  // namespace
}  // namespace bw
