// UI, audio and clip components built from a scene file by the scene loader.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/scenes/scenes.h"
#include "ui_fixture.h"

namespace bw {
namespace {

class UiSceneTarget : public Component {
  BW_CLASS(UiSceneTarget)
 public:
  // Counts calls, so a handler run twice would show as well as one not run.
  int pauses = 0;
  void Pause() { ++pauses; }
};
// Makes Pause known by name, which is how the scene's onClick binding refers to it.
void UiSceneTarget::Describe(reflect::ClassBuilder<UiSceneTarget>& c) {
  c.Handler("Pause", &UiSceneTarget::Pause);
}
// Lets the loader create the component from the class name in the scene file.
BW_REGISTER(UiSceneTarget)

class UiScene : public test::WorldTest {
 protected:
  UiScene() {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir = std::filesystem::temp_directory_path() / ("bw-ui-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "sounds");
    // The scene names a clip "click", so the sound must be in place before a scene is built.
    std::filesystem::copy_file(std::filesystem::path(BW_SOURCE_DIR) / "content/sounds/click.wav",
                               dir / "sounds/click.wav", std::filesystem::copy_options::overwrite_existing);
  }
  ~UiScene() override { std::filesystem::remove_all(dir); }
  std::vector<scenes::SceneError> Build(const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the loader reads it.
    std::ofstream(dir / "scenes/Main.json") << text;
    return scenes::BuildSceneFile(world, dir, dir / "scenes/Main.json", "Main");
  }
  std::filesystem::path dir;
};

// Fade comes after Pause and stretches over the whole canvas. A clear image still takes hits, so
// without "raycastTarget": false it would cover the button and the click would be refused.
const char* kScene = R"({"objects": [
  {"name": "GameManager", "components": [
    {"class": "UiSceneTarget"},
    {"class": "AudioSource", "clip": "click", "playOnAwake": false}]},
  {"name": "Canvas", "components": [{"class": "Canvas", "sortingOrder": 1}], "children": [
    {"name": "Pause", "components": [
      {"class": "RectLayout", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-10, -10], "sizeDelta": [80, 80]},
      {"class": "Image", "sprite": "pause"},
      {"class": "Button", "onClick": [{"target": "GameManager", "class": "UiSceneTarget", "handler": "Pause"}]}]},
    {"name": "Fade", "components": [
      {"class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"class": "Image", "color": [0, 0, 0, 0], "raycastTarget": false},
      {"class": "Animation", "playAutomatically": false, "clips": [
        {"name": "FadInFadOut", "length": 4, "wrapMode": "once",
         "tracks": [{"property": "alpha", "keys": [[0, 0], [2, 1], [4, 0]]}]}]}]}]}
]})";

TEST_F(UiScene, ComponentsComeFromTheSceneFileAndWorkTogether) {
  auto errors = Build(kScene);
  ASSERT_TRUE(errors.empty()) << errors[0].Text();
  Object* pause = world.Find("Canvas/Pause");
  ASSERT_TRUE(pause);
  auto& ui = world.Service<ui::UiSystem>();
  // Top right anchor, inset 10 px, 80 px wide and high: x = 1280 - 10 - 80 = 1190, y = 720 - 10 -
  // 80 = 630, counted from the bottom.
  EXPECT_EQ(ui.ScreenRect(*pause), glm::vec4(1190, 630, 80, 80));
  EXPECT_TRUE(ui.Click(*pause));
  Frames(1);
  EXPECT_EQ(world.Find("GameManager")->GetComponent<UiSceneTarget>()->pauses, 1);

  auto* source = world.Find("GameManager")->GetComponent<audio::AudioSource>();
  ASSERT_TRUE(source->clip.Get());
  EXPECT_GT(source->clip->length(), 0.0f);
  source->PlayOneShot(source->clip.Get());
  // One voice, from the one-shot alone: the source has playOnAwake off and adds none.
  EXPECT_EQ(world.Service<audio::AudioSystem>().Voices().size(), 1u);

  auto* fade = world.Find("Canvas/Fade")->GetComponent<anim::Animation>();
  EXPECT_TRUE(fade->Play("FadInFadOut"));
  // 120 frames are two seconds, where the alpha track has its key of 1.
  Frames(1 + 120);
  EXPECT_NEAR(world.Find("Canvas/Fade")->GetComponent<ui::Image>()->color.w, 1.0f, 1e-4f);
}

TEST_F(UiScene, ABindingToAMissingHandlerIsALoadErrorAtItsPlace) {
  std::string bad = kScene;
  // 18 is the length of the replaced text, quotes included.
  bad.replace(bad.find("\"handler\": \"Pause\""), 18, "\"handler\": \"Pose\"");
  auto errors = Build(bad);
  ASSERT_EQ(errors.size(), 1u);
  const std::string text = errors[0].Text();
  EXPECT_NE(text.find("Main.json"), std::string::npos) << text;
  EXPECT_NE(text.find("onClick"), std::string::npos) << text;
  EXPECT_NE(text.find("class UiSceneTarget has no handler \"Pose\" (it has: Pause)"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace bw
