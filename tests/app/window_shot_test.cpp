// The window check's picture test: a screenshot of level 1 taken in a real window shows a
// picture (not a blank or a cover) with the briefing panel exactly where the UI layout puts
// it. scripts/window-check takes the screenshot under a virtual X server and runs the
// WindowShot test on it through BW_WINDOW_SHOT; without that variable the test is skipped.
// The checker itself is tested on made-up pictures.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/os/outcome.h"
#include "platform/scenes/scenes.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw {
namespace {

// RGB rows from the top, as a PNG stores them.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  // (x, y) in UI pixels: origin bottom-left.
  glm::ivec3 At(int x, int y) const {
    const size_t i = (static_cast<size_t>(h - 1 - y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  void Fill(glm::vec4 rect, glm::ivec3 c) {
    for (int y = std::max(0, int(rect.y)); y < std::min(h, int(rect.y + rect.w)); ++y)
      for (int x = std::max(0, int(rect.x)); x < std::min(w, int(rect.x + rect.z)); ++x) {
        const size_t i = (static_cast<size_t>(h - 1 - y) * w + x) * 3;
        rgb[i] = static_cast<unsigned char>(c.x);
        rgb[i + 1] = static_cast<unsigned char>(c.y);
        rgb[i + 2] = static_cast<unsigned char>(c.z);
      }
  }
};

// The share of the pixels in `outer` but not in `inner` within a few steps of `colour`.
double ShareNear(const Picture& p, glm::vec4 outer, glm::vec4 inner, glm::ivec3 colour) {
  int near = 0, all = 0;
  for (int y = std::max(0, int(outer.y)); y < std::min(p.h, int(outer.y + outer.w)); ++y)
    for (int x = std::max(0, int(outer.x)); x < std::min(p.w, int(outer.x + outer.z)); ++x) {
      if (x >= inner.x && x < inner.x + inner.z && y >= inner.y && y < inner.y + inner.w) continue;
      const glm::ivec3 d = glm::abs(p.At(x, y) - colour);
      near += d.x <= 8 && d.y <= 8 && d.z <= 8;
      ++all;
    }
  return all ? static_cast<double>(near) / all : 0.0;
}

// What the check found wrong; empty when the picture passes.
std::string CheckBriefingShot(const Picture& p, glm::vec4 panel, glm::ivec3 colour) {
  // A blank frame or the please-wait cover has a few dozen colours; the beach has thousands.
  std::set<int> colours;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    colours.insert((p.rgb[i] >> 3) << 10 | (p.rgb[i + 1] >> 3) << 5 | (p.rgb[i + 2] >> 3));
  if (colours.size() < 256)
    return "nearly blank: " + std::to_string(colours.size()) + " distinct colours (5 bits a channel)";
  // The panel is all but opaque: its own colour within a few steps, unlike the sand around it.
  auto share = [&](glm::vec4 outer, glm::vec4 inner) { return ShareNear(p, outer, inner, colour); };
  const glm::vec4 inside = panel + glm::vec4(8, 8, -16, -16);
  const glm::vec4 ring = panel + glm::vec4(-24, -24, 48, 48), hole = panel + glm::vec4(-8, -8, 16, 16);
  const double in = share(inside, {}), out = share(ring, hole);
  char why[200];
  if (in < 0.6) {
    std::snprintf(why, sizeof why, "only %.0f %% of the briefing panel's rectangle has its colour", in * 100);
    return why;
  }
  if (out > 0.3) {
    std::snprintf(why, sizeof why,
                  "%.0f %% of a band around the panel has the panel's colour: it is elsewhere", out * 100);
    return why;
  }
  return {};
}

struct ShotCase {
  const char* name;
  bool noisy;  // a varied background, as the beach is
  bool drawPanel;
  glm::vec4 misplace;     // added to the expected rectangle to give the drawn one
  const char* complaint;  // part of the expected message; "" passes
};

class BriefingShotCheck : public testing::TestWithParam<ShotCase> {};

TEST_P(BriefingShotCheck, JudgesMadeUpPictures) {
  const ShotCase& c = GetParam();
  Picture p{640, 360, std::vector<unsigned char>(640 * 360 * 3, 40)};
  std::mt19937 random(7);
  if (c.noisy)
    for (auto& v : p.rgb) v = static_cast<unsigned char>(random() % 256);
  const glm::vec4 panel{120, 80, 400, 200};
  const glm::ivec3 colour{250, 237, 204};
  if (c.drawPanel) p.Fill(panel + c.misplace, colour);
  const std::string found = CheckBriefingShot(p, panel, colour);
  if (*c.complaint == '\0')
    EXPECT_EQ(found, "");
  else
    EXPECT_NE(found.find(c.complaint), std::string::npos) << found;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BriefingShotCheck,
    testing::Values(ShotCase{"panelInPlace", true, true, {0, 0, 0, 0}, ""},
                    ShotCase{"panelOffByAFewPixels", true, true, {3, -3, 0, 0}, ""},
                    ShotCase{"blank", false, true, {0, 0, 0, 0}, "nearly blank"},
                    ShotCase{"noPanel", true, false, {0, 0, 0, 0}, "has its colour"},
                    ShotCase{"panelFarAway", true, true, {0, 150, 0, 0}, "has its colour"},
                    ShotCase{"panelLarger", true, true, {-30, -30, 60, 60}, "it is elsewhere"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real screenshot, against the layout of the real level 1 at the picture's size.
class WindowShot : public test::GameTest {
 protected:
  // The PNG named by the variable, or nothing (the test is then skipped).
  std::optional<Picture> Load(const char* variable) {
    const char* path = std::getenv(variable);
    if (!path || !*path) return std::nullopt;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path, &w, &h, &n, 3);
    if (!data) {
      ADD_FAILURE() << path << ": " << stbi_failure_reason();
      return std::nullopt;
    }
    Picture shot{w, h, std::vector<unsigned char>(data, data + static_cast<size_t>(w) * h * 3)};
    stbi_image_free(data);
    return shot;
  }
};

TEST_F(WindowShot, BriefingPanelWhereTheLayoutPutsIt) {
  const char* path = std::getenv("BW_WINDOW_SHOT");
  if (!path || !*path) GTEST_SKIP() << "no BW_WINDOW_SHOT: scripts/window-check sets it";
  std::optional<Picture> loaded = Load("BW_WINDOW_SHOT");
  ASSERT_TRUE(loaded);
  const Picture& shot = *loaded;
  const int w = shot.w, h = shot.h;

  // Level 1 22.5 s in unless the check names another level and time: the briefing comes up
  // with the controls when level 1's opening conversation ends, 19.5 s in.
  const char* levelText = std::getenv("BW_WINDOW_SHOT_LEVEL");
  const char* atText = std::getenv("BW_WINDOW_SHOT_AT");
  const int level = levelText && *levelText ? std::atoi(levelText) : 1;
  const double at = atText && *atText ? std::atof(atText) : 22.5;
  os::ClearOutcome();
  Prefs()._level = level;
  Prefs().Save();
  world.Service<ui::UiSystem>().SetScreenSize(w, h);
  auto& scenes = world.Service<scenes::SceneService>();
  ASSERT_TRUE(scenes.LoadContent(std::filesystem::path(BW_SOURCE_DIR) / "content"));
  scenes.LoadScene("GamePlay");
  RunFor(at);
  Object* panel = world.Find("Level" + std::to_string(level) + "/LevelCanvas/missionPanel/panelChild");
  ASSERT_NE(panel, nullptr);
  auto* image = panel->GetComponent<ui::Image>();
  ASSERT_NE(image, nullptr);
  const glm::vec4 rect = world.Service<ui::UiSystem>().ScreenRect(*panel);
  const glm::ivec3 colour = glm::ivec3(glm::round(glm::vec3(image->color) * 255.0f));
  EXPECT_EQ(CheckBriefingShot(shot, rect, colour), "")
      << path << ", briefing panel at x " << rect.x << " y " << rect.y << " (from the bottom), " << rect.z
      << " x " << rect.w;
  os::ClearOutcome();
}

// The level selection of a first start, seen in a window: level 1's button in its own colour where
// the layout puts it, level 2's under its lock overlay.
TEST_F(WindowShot, MenuLevelButtonsWhereTheLayoutPutsThem) {
  const char* path = std::getenv("BW_MENU_SHOT");
  if (!path || !*path) GTEST_SKIP() << "no BW_MENU_SHOT: scripts/window-check sets it";
  std::optional<Picture> loaded = Load("BW_MENU_SHOT");
  ASSERT_TRUE(loaded);
  const Picture& shot = *loaded;
  world.Service<ui::UiSystem>().SetScreenSize(shot.w, shot.h);
  auto& scenes = world.Service<scenes::SceneService>();
  ASSERT_TRUE(scenes.LoadContent(std::filesystem::path(BW_SOURCE_DIR) / "content"));
  scenes.LoadScene("MainMenu");
  Frames(2);
  Object* play = world.Find("MainMenu/MenuPanel/btn_Play");
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(world.Service<ui::UiSystem>().Click(*play));
  Frames(2);
  for (const char* name : {"Level_1", "Level_2", "Level_7"}) {
    Object* button = world.Find(std::string("MainMenu/LevelPanel/Grid/") + name);
    ASSERT_NE(button, nullptr) << name;
    const glm::vec4 rect = world.Service<ui::UiSystem>().ScreenRect(*button);
    const glm::ivec3 colour =
        glm::ivec3(glm::round(glm::vec3(button->GetComponent<ui::Image>()->color) * 255.0f));
    // A band along the button's edges (inside, clear of its label and marks) and one outside.
    const glm::vec4 edge = rect + glm::vec4(3, 3, -6, -6), middle = rect + glm::vec4(14, 14, -28, -28);
    const double inside = ShareNear(shot, edge, middle, colour);
    const double outside =
        ShareNear(shot, rect + glm::vec4(-12, -12, 24, 24), rect + glm::vec4(-3, -3, 6, 6), colour);
    const bool open = std::string(name) == "Level_1";
    if (open)
      EXPECT_GT(inside, 0.6) << name << " at x " << rect.x << " y " << rect.y << " (from the bottom), "
                             << path;
    else
      EXPECT_LT(inside, 0.2) << name << " should be under its lock overlay, " << path;
    EXPECT_LT(outside, 0.2) << name << ": its colour spills around it: the button is elsewhere, " << path;
  }
}

}  // namespace
}  // namespace bw
