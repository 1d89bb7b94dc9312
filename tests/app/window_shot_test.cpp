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

// What the check found wrong; empty when the picture passes.
std::string CheckBriefingShot(const Picture& p, glm::vec4 panel, glm::ivec3 colour) {
  // A blank frame or the please-wait cover has a few dozen colours; the beach has thousands.
  std::set<int> colours;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    colours.insert((p.rgb[i] >> 3) << 10 | (p.rgb[i + 1] >> 3) << 5 | (p.rgb[i + 2] >> 3));
  if (colours.size() < 256)
    return "nearly blank: " + std::to_string(colours.size()) + " distinct colours (5 bits a channel)";
  // The panel is all but opaque: its own colour within a few steps, unlike the sand around it.
  auto share = [&](glm::vec4 outer, glm::vec4 inner) {
    int near = 0, all = 0;
    for (int y = std::max(0, int(outer.y)); y < std::min(p.h, int(outer.y + outer.w)); ++y)
      for (int x = std::max(0, int(outer.x)); x < std::min(p.w, int(outer.x + outer.z)); ++x) {
        if (x >= inner.x && x < inner.x + inner.z && y >= inner.y && y < inner.y + inner.w) continue;
        const glm::ivec3 d = glm::abs(p.At(x, y) - colour);
        near += d.x <= 8 && d.y <= 8 && d.z <= 8;
        ++all;
      }
    return all ? static_cast<double>(near) / all : 0.0;
  };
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
class WindowShot : public test::GameTest {};

TEST_F(WindowShot, BriefingPanelWhereTheLayoutPutsIt) {
  const char* path = std::getenv("BW_WINDOW_SHOT");
  if (!path || !*path) GTEST_SKIP() << "no BW_WINDOW_SHOT: scripts/window-check sets it";
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path, &w, &h, &n, 3);
  ASSERT_NE(data, nullptr) << path << ": " << stbi_failure_reason();
  Picture shot{w, h, std::vector<unsigned char>(data, data + static_cast<size_t>(w) * h * 3)};
  stbi_image_free(data);

  os::ClearOutcome();
  Prefs()._level = 1;
  Prefs().Save();
  world.Service<ui::UiSystem>().SetScreenSize(w, h);
  auto& scenes = world.Service<scenes::SceneService>();
  ASSERT_TRUE(scenes.LoadContent(std::filesystem::path(BW_SOURCE_DIR) / "content"));
  scenes.LoadScene("GamePlay");
  RunFor(22.5);  // the briefing comes up with the controls when the opening conversation ends
  Object* panel = world.Find("Level1/LevelCanvas/missionPanel/panelChild");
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

}  // namespace
}  // namespace bw
