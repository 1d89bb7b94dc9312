// The window game's screen for a scene that cannot be built: its problems and the way back to
// the main menu, instead of an empty world.
#include "flow/scene_error_screen.h"

#include <fstream>

#include "platform/scenes/scenes.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

// Writes a small content tree with one scene that builds and one that cannot, so the failure comes
// from scene data alone.
class SceneErrorScreen : public test::WorldTest {
 protected:
  SceneErrorScreen() {
    content = std::filesystem::temp_directory_path() / ("bw-scene-error-" + std::to_string(::getpid()));
    std::filesystem::remove_all(content);
    std::filesystem::create_directories(content / "scenes");
    std::ofstream(content / "scenes.json") << R"({"scenes": ["MainMenu", "GamePlay"]})";
    std::ofstream(content / "tags.json") << R"({"tags": []})";
    std::ofstream(content / "scenes" / "MainMenu.json") << R"({"objects": [{"name": "MenuRoot"}]})";
    // The unknown class belongs to the first component of the first object, which gives the path
    // /objects/0/components/0/class in the expected message.
    std::ofstream(content / "scenes" / "GamePlay.json")
        << R"({"objects": [{"name": "Level", "components": [{"class": "NoSuchClass"}]}]})";
    // Loading the content succeeds in spite of the unknown class. The problem appears once
    // GamePlay itself is loaded.
    EXPECT_TRUE(scenes().LoadContent(content));
  }
  ~SceneErrorScreen() override { std::filesystem::remove_all(content); }
  scenes::SceneService& scenes() { return world.Service<scenes::SceneService>(); }

  std::filesystem::path content;
};

TEST_F(SceneErrorScreen, ShowsTheProblemsAndItsButtonLoadsTheMainMenu) {
  scenes().LoadScene("MainMenu");
  Frames(1);
  EXPECT_EQ(ShowSceneErrorIfFailed(world), nullptr) << "a scene that was built shows nothing";

  scenes().LoadScene("GamePlay");
  Frames(1);
  Object* screen = ShowSceneErrorIfFailed(world);
  ASSERT_NE(screen, nullptr);
  // A repeated call returns the existing screen, so a caller may ask every frame. The log count
  // further down confirms that it was built once.
  EXPECT_EQ(ShowSceneErrorIfFailed(world), screen) << "one screen, not one a frame";
  Object* problems = world.Find("SceneErrorScreen/Problems");
  ASSERT_NE(problems, nullptr);
  const std::string& text = problems->GetComponent<ui::Text>()->text;
  EXPECT_NE(text.find("GamePlay.json at /objects/0/components/0/class: unknown class \"NoSuchClass\""),
            std::string::npos)
      << text;
  EXPECT_EQ(world.Find("SceneErrorScreen/Title")->GetComponent<ui::Text>()->text,
            "\"GamePlay\" cannot be built");
  EXPECT_EQ(logs.Count("cannot be built: showing its problems"), 1);

  Frames(1);  // laid out
  ASSERT_TRUE(world.Service<ui::UiSystem>().Click(*world.Find("SceneErrorScreen/btnMainMenu")));
  Frames(2);
  // Stops the test before back() would be called on an empty list.
  ASSERT_FALSE(world.Scenes().empty());
  EXPECT_EQ(world.Scenes().back()->name, "MainMenu");
  EXPECT_NE(world.Find("MenuRoot"), nullptr);
  EXPECT_EQ(world.Find("SceneErrorScreen"), nullptr) << "gone with the switch";
  // A scene that loads well also ends the failed state, so asking again does not bring the screen
  // back.
  EXPECT_EQ(ShowSceneErrorIfFailed(world), nullptr);
}

}  // namespace
}  // namespace bw::game
