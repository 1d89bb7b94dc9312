// The scene list, loads at the scene switch, background loads frame by frame, survivors,
// and the shipped content.
#include <gtest/gtest.h>

#include "platform/scenes/scenes.h"
#include "scene_fixture.h"
#include "support/world_fixture.h"

namespace bw::test {
namespace {

// Steps a world frame by frame against a throwaway content folder of three one-object scenes and
// checks which scene is loaded, which objects live and what is logged. A request goes to the scene
// service and takes effect while Frames steps the world; the probes in the scenes append their
// life-cycle calls to the shared trace. BackgroundLoad adds a surviving object whose update
// samples a running load once per frame. The final test leaves the fixture aside and walks the
// shipped content.
class SceneService : public WorldTest {
 protected:
  SceneService() {
    // Probes are built from JSON, so no test can hand them a trace; a static pointer set before
    // the first load reaches them. The destructor clears it so that it does not outlive the vector
    // it points to.
    ScnProbe::trace = &trace;
    content.WriteSceneList({"Splash", "Menu", "Play"});
    // For "Menu" this writes scenes/Menu.json with one object, MenuRoot, whose probe is labelled
    // Menu. Trace lines such as "start:MenuRoot:Menu" are made of these two names.
    for (const char* name : {"Splash", "Menu", "Play"})
      content.Write(std::string("scenes/") + name + ".json",
                    std::string(R"({"objects": [{"name": ")") + name +
                        R"(Root", "components": [{"class": "ScnProbe", "label": ")" + name + R"("}]}]})");
    // EXPECT, since an ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(scenes.LoadContent(content.dir));
  }
  ~SceneService() override { ScnProbe::trace = nullptr; }
  // Joins the names of all loaded scenes, so comparing with "Menu" also proves that no second
  // scene is present.
  std::string Loaded() const {
    std::string out;
    for (auto& s : world.Scenes()) out += (out.empty() ? "" : ",") + s->name;
    return out;
  }

  ContentDir content;
  scenes::SceneService& scenes = world.Service<scenes::SceneService>();
};

TEST_F(SceneService, LoadsByNameAndPositionAtTheSceneSwitch) {
  scenes.LoadScene("Menu");
  EXPECT_EQ(world.Find("MenuRoot"), nullptr) << "not before the scene-switch point";
  Frames(1);
  EXPECT_EQ(Loaded(), "Menu");
  ASSERT_NE(world.Find("MenuRoot"), nullptr);
  // Positions count from 0 in the order of the list: Splash 0, Menu 1, Play 2.
  EXPECT_EQ(world.Scenes()[0]->buildIndex, 1);
  // A Ref turns false once its object is destroyed, so it can still be tested after the switch.
  Ref<Object> menu = world.Find("MenuRoot");

  // Menu's awake and enable are dropped here. Its start is still due, and comes in the next frame
  // before the switch destroys it.
  trace.clear();
  scenes.LoadScene(2);
  Frames(1);
  EXPECT_EQ(Loaded(), "Play");
  EXPECT_FALSE(menu) << "the old scene's objects are destroyed";
  EXPECT_EQ(trace, (std::vector<std::string>{"start:MenuRoot:Menu", "destroy:MenuRoot:Menu",
                                             "awake:PlayRoot:Play", "enable:PlayRoot:Play"}));
  Frames(1);
  EXPECT_EQ(trace.back(), "start:PlayRoot:Play") << "starts in the next frame";
}

TEST_F(SceneService, UnknownSceneLogsOneLineAndNothingHappens) {
  scenes.LoadScene("Menu");
  Frames(1);
  logs.Clear();
  scenes.LoadScene("Credits");
  scenes.LoadScene(7);
  Frames(2);
  EXPECT_EQ(logs.Lines(),
            (std::vector<std::string>{"LoadScene: no scene named \"Credits\" in the scene list",
                                      "LoadScene: no scene at build position 7 (the scene list has 3)"}));
  EXPECT_EQ(Loaded(), "Menu");
  EXPECT_NE(world.Find("MenuRoot"), nullptr);
}

TEST_F(SceneService, ContentWithoutSceneListIsRefusedAndTheOldKept) {
  ContentDir empty;
  logs.Clear();
  EXPECT_FALSE(scenes.LoadContent(empty.dir));
  EXPECT_EQ(logs.Lines(), (std::vector<std::string>{empty.File("scenes.json") +
                                                    ": missing scene list: cannot read the file"}));
  EXPECT_EQ(scenes.SceneNames().size(), 3u);
}

TEST_F(SceneService, BrokenSceneIsRefusedWithItsProblemsLogged) {
  // The list was loaded by the constructor, so this works because a scene's file is read when the
  // scene is requested.
  content.Write("scenes/Play.json",
                R"({"objects": [{"name": "PlayRoot", "components": [{"class": "Missing"}]}]})");
  scenes.LoadScene("Play");
  Frames(1);
  ASSERT_EQ(scenes.LastErrors().size(), 1u);
  EXPECT_TRUE(logs.Contains(scenes.LastErrors()[0].Text()));
  EXPECT_TRUE(logs.Contains("LoadScene: \"Play\" has 1 problem; nothing of it was built"));
  EXPECT_EQ(world.Find("PlayRoot"), nullptr);
}

// One row per frame: what a script that survives the loads sees in its update.
struct FrameSeen {
  float progress;
  bool isDone;
  std::string scene;
  // Compares the floats exactly, so the expected rows need the very values 0.9f and 1.0f.
  bool operator==(const FrameSeen&) const = default;
};

class BackgroundLoad : public SceneService {
 protected:
  BackgroundLoad() {
    scenes.LoadScene("Menu");
    Frames(1);
    // Made after Menu is in place and then marked to survive, so its script keeps sampling when
    // Play replaces Menu.
    Object& keeper = world.CreateObject("Keeper");
    world.DontDestroyOnLoad(&keeper);
    driver = &keeper.AddComponent<ScnDriver>();
    driver->onUpdate = [this](ScnDriver&) {
      if (requestNow) {
        op = &scenes.LoadSceneAsync("Play");
        requestNow = false;
      }
      if (op) seen.push_back({op->progress(), op->isDone(), Loaded()});
    };
  }
  ScnDriver* driver = nullptr;
  // Null until the first update makes the request. Tests read it after the load has finished or
  // been dropped, so the operation must outlive both.
  scenes::AsyncOperation* op = nullptr;
  bool requestNow = true;
  std::vector<FrameSeen> seen;
};

TEST_F(BackgroundLoad, ZeroInTheRequestingFrameThenSwitchesInTheNext) {
  // Frame 1 requests and samples 0 in the same update. Frame 2 samples 0.9 and switches after its
  // updates, so frame 3 is the first to see Play.
  Frames(3);
  EXPECT_EQ(seen,
            (std::vector<FrameSeen>{{0.0f, false, "Menu"}, {0.9f, false, "Menu"}, {1.0f, true, "Play"}}));
  EXPECT_NE(world.Find("PlayRoot"), nullptr);
  EXPECT_NE(world.Find("Keeper"), nullptr) << "kept across the load";
}

TEST_F(BackgroundLoad, HeldAtNinetyPercentUntilActivationIsAllowed) {
  // One frame must run first, because op is null before the request.
  Frames(1);
  op->allowActivation = false;
  Frames(4);
  // The capture copies the old function before the assignment replaces it, so the wrapper calls
  // the sampler and not itself.
  driver->onUpdate = [this, inner = driver->onUpdate](ScnDriver& d) {
    op->allowActivation = true;  // in an update: the switch happens in this frame
    inner(d);
  };
  // The first of these frames still samples 0.9, since the switch follows the updates; the second
  // sees 1.0. With one row of 0 and four held rows before them, that makes seven.
  Frames(2);
  EXPECT_EQ(seen, (std::vector<FrameSeen>{{0.0f, false, "Menu"},
                                          {0.9f, false, "Menu"},
                                          {0.9f, false, "Menu"},
                                          {0.9f, false, "Menu"},
                                          {0.9f, false, "Menu"},
                                          {0.9f, false, "Menu"},
                                          {1.0f, true, "Play"}}));
}

TEST_F(BackgroundLoad, AnotherSwitchDropsAHeldLoad) {
  Frames(1);
  op->allowActivation = false;
  Frames(1);
  scenes.LoadScene("Splash");
  Frames(1);
  // Allowing activation now comes too late: the held load was dropped at the switch to Splash, and
  // its progress stays at 0.9.
  op->allowActivation = true;
  Frames(3);
  EXPECT_EQ(Loaded(), "Splash");
  EXPECT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
}

TEST_F(SceneService, SurvivorsStayAcrossLoadsAndTheRestGoes) {
  scenes.LoadScene("Menu");
  Frames(1);
  Object& kept = *world.Find("MenuRoot");
  world.DontDestroyOnLoad(&kept);
  // Added after its parent was marked, to show that survival covers children made later.
  Object& child = world.CreateObject("Child", &kept);
  Ref<Object> temporary = &world.CreateObject("Temporary");
  scenes.LoadScene("Play");
  Frames(1);
  // Comparing addresses proves that the same object survived and was not rebuilt.
  EXPECT_EQ(world.Find("MenuRoot"), &kept);
  EXPECT_EQ(world.Find("MenuRoot/Child"), &child);
  EXPECT_FALSE(temporary);
  EXPECT_NE(world.Find("PlayRoot"), nullptr);
  scenes.LoadScene("Play");  // reloading builds a fresh copy
  Frames(1);
  // One probe belongs to the kept MenuRoot and one to the new PlayRoot; three would mean that the
  // first Play had stayed.
  EXPECT_EQ(world.FindObjectsOfType<ScnProbe>().size(), 2u);
}

TEST(ShippedContent, ChecksCleanAndEveryListedSceneLoads) {
  const std::filesystem::path dir = std::filesystem::path(BW_SOURCE_DIR) / "content";
  const auto errors = scenes::CheckContent(dir);
  std::string texts;
  for (auto& e : errors) texts += "\n  " + e.Text();
  EXPECT_TRUE(errors.empty()) << texts;

  log::ScopedCapture logs;
  World world;
  auto& scenes = world.Service<scenes::SceneService>();
  ASSERT_TRUE(scenes.LoadContent(dir));
  EXPECT_EQ(scenes.SceneNames(),
            (std::vector<std::string>{"Consent", "Splash", "MainMenu", "LoadingScene", "GamePlay"}));
  for (int i = 0; i < static_cast<int>(scenes.SceneNames().size()); ++i) {
    scenes.LoadScene(i);
    world.Step(1.0 / 60);
    EXPECT_TRUE(scenes.LastErrors().empty()) << scenes.SceneNames()[i];
    // Must stop the test on failure, because the next line indexes the first scene.
    ASSERT_EQ(world.Scenes().size(), 1u);
    EXPECT_EQ(world.Scenes()[0]->name, scenes.SceneNames()[i]);
  }
}

}  // namespace
}  // namespace bw::test
