// The Settings screen in the shipped scenes: reached from the main menu and the pause panel,
// Back returns to the screen below as it was, every row steps its setting and saves it, and
// the focus stays on the screen's own buttons.
#include "flow/SettingsMenu.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "flow/GameManager.h"
#include "platform/os/outcome.h"
#include "platform/scenes/scenes.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw {
namespace {

class SettingsMenuTest : public test::GameTest {
 protected:
  // Settings go to a file below the test's data directory, so saving can be checked. The
  // destructor switches to memory, so later tests do not write to that file.
  SettingsMenuTest() { settings::UseDirectory(dataDir / "config"); }
  ~SettingsMenuTest() override { settings::UseMemory(); }

  void Load(const char* scene) {
    world.Service<ui::UiSystem>().SetScreenSize(1280, 720);
    auto& scenes = world.Service<scenes::SceneService>();
    ASSERT_TRUE(scenes.LoadContent(std::filesystem::path(BW_SOURCE_DIR) / "content"));
    scenes.LoadScene(scene);
    Frames(2);
  }
  // Clicks the object at a path and runs one frame for the effects to show. A missing object is
  // reported and gives false, so callers can wrap the call in ASSERT_TRUE. For a refused click the
  // last log line is added as the likely reason.
  bool Click(const std::string& path) {
    Object* o = world.Find(path);
    if (!o) {
      ADD_FAILURE() << "no " << path;
      return false;
    }
    const bool ok = world.Service<ui::UiSystem>().Click(*o);
    if (!ok && !logs.Lines().empty()) ADD_FAILURE() << logs.Lines().back();
    Frames(1);
    return ok;
  }
  // Needs a loaded scene that contains the menu, since the search result is dereferenced directly.
  game::SettingsMenu& Menu() { return *world.FindObjectOfType<game::SettingsMenu>(); }
  // Reads the file anew on each call, so it shows what was saved and not what is held in memory.
  nlohmann::json OnDisk() {
    std::ifstream in(dataDir / "config" / "settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
  }
};

TEST_F(SettingsMenuTest, FromTheMainMenuAndBackByEscapeWithTheFocusOnItsOwnButtons) {
  Load("MainMenu");
  ASSERT_TRUE(Click("MainMenu/MenuPanel/btn_Settings"));
  ASSERT_TRUE(Menu().IsOpen());
  auto& ui = world.Service<ui::UiSystem>();
  // Only the screen's buttons take the focus: the menu's are covered.
  for (ui::Button* b : ui.FocusableButtons())
    EXPECT_TRUE(b->GetObject().Path().starts_with("SettingsPanel/")) << b->GetObject().Path();
  ASSERT_TRUE(ui.MoveFocus(ui::FocusMove::Next));
  EXPECT_EQ(ui.Focused()->Path(), "SettingsPanel/Panel/Box/Back") << "the focus starts on Back";
  ASSERT_TRUE(Click("SettingsPanel/Panel/Box/audio.master/Less"));
  // One step is checked in three places: the current settings, the row's label and the file.
  EXPECT_DOUBLE_EQ(settings::Current().GetNumber(settings::kMasterVolume), 0.9);
  EXPECT_EQ(world.Find("SettingsPanel/Panel/Box/audio.master/Value")->GetComponent<ui::Text>()->text, "90 %");
  EXPECT_EQ(OnDisk()["audio"]["master"], 0.9) << "saved at once";
  ASSERT_TRUE(ui.Cancel());
  Frames(1);
  EXPECT_FALSE(Menu().IsOpen());
  EXPECT_NE(world.Find("MainMenu/MenuPanel/btn_Play"), nullptr) << "the menu below is as it was";
  EXPECT_TRUE(Click("MainMenu/MenuPanel/btn_Play"));
}

TEST_F(SettingsMenuTest, FromThePausePanelBackReturnsToIt) {
  // The outcome is shared by the process, so it is cleared before and after the test.
  os::ClearOutcome();
  // Setting the field saves nothing by itself. The explicit save stores level 1 before the scene
  // is loaded.
  Prefs()._level = 1;
  Prefs().Save();
  Load("GamePlay");
  // Waits for the loading panel to go, for at most 1800 frames, which is 30 seconds at 60 frames a
  // second. The limit keeps a panel that never leaves from hanging the test.
  for (int i = 0; i < 60 * 30 && world.Find("GameManager/GameCanvas/pnPleaseWait"); ++i) Frames(1);
  Object* pause = world.Find("GameManager/GameCanvas/pnGamePlay/btn_pause");
  ASSERT_NE(pause, nullptr);
  world.FindObjectOfType<game::GameManager>()->btn_pause();
  Frames(2);
  ASSERT_TRUE(Click("GameManager/GameCanvas/pnPause/btn_Settings"));
  ASSERT_TRUE(Menu().IsOpen());
  ASSERT_TRUE(Click("SettingsPanel/Panel/Box/Presets/Fast"));
  EXPECT_EQ(settings::Current().GetString(settings::kShadows), "low");
  ASSERT_TRUE(Click("SettingsPanel/Panel/Box/Back"));
  EXPECT_FALSE(Menu().IsOpen());
  EXPECT_NE(world.Find("GameManager/GameCanvas/pnPause"), nullptr) << "still paused";
  EXPECT_TRUE(Click("GameManager/GameCanvas/pnPause/btn_resume"));
  os::ClearOutcome();
}

TEST_F(SettingsMenuTest, RowsStepThroughTheirValues) {
  Load("MainMenu");
  game::SettingsMenu& m = Menu();
  // The rows run in order on one menu, so each expected text depends on the steps before it. The
  // size goes up to 1600 and 1920, stays at 1920 because that is the end of its list, and then
  // returns to 1600. Render scale likewise stops at automatic on its lower end, whereas shadows
  // wrap around.
  const struct {
    const char* key;
    int direction;
    const char* shown;
  } steps[] = {
      {"display.size", +1, "1600 × 900"},
      {"display.size", +1, "1920 × 1080"},
      {"display.size", +1, "1920 × 1080"},
      {"display.size", -1, "1600 × 900"},
      {"graphics.renderScale", +1, "50 %"},
      {"graphics.renderScale", -1, "automatic"},
      {"graphics.renderScale", -1, "automatic"},
      {"display.vsync", +1, "off"},
      {"display.vsync", -1, "on"},
      {"graphics.shadows", -1, "high"},
      {"graphics.shadows", +1, "automatic"},  // choices wrap
      {"controls.sensitivity", +1, "1.25"},
      {"controls.deadZone", -1, "10 %"},
      {"ui.scale", -1, "95 %"},
      {"controls.keysBy", +1, "position"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.key) + (s.direction > 0 ? " >" : " <"));
    // A step at the end of a list still counts as handled, as the third row shows. An unknown key
    // gives false.
    ASSERT_TRUE(m.Step(s.key, s.direction));
    EXPECT_EQ(m.ValueText(s.key), s.shown);
  }
  // The last size step went back to 1600 × 900, so the file must hold that width and not the
  // earlier 1920.
  EXPECT_EQ(OnDisk()["display"]["width"], 1600);
  EXPECT_FALSE(m.Step("no.such", 1));
}

}  // namespace
}  // namespace bw
