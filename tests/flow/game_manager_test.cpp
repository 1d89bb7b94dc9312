// The level frame: outcome panels, the unlock rule, pause, the fade and the scene buttons.
#include "flow/GameManager.h"

#include <fstream>

#include "platform/anim/anim.h"
#include "platform/os/os.h"
#include "platform/os/outcome.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scenes/scenes.h"
#include "platform/time/time.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "platform/vehicles/vehicles.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

class LevelFrame : public test::GameTest {
 protected:
  LevelFrame() {
    os::ClearOutcome();
    os::ClearOpenedUrls();
    // A content folder with the three scenes the buttons ask for.
    content = dataDir / "content";
    std::filesystem::create_directories(content / "scenes");
    std::ofstream(content / "scenes.json") << R"({"scenes": ["MainMenu", "LoadingScene", "GamePlay"]})";
    std::ofstream(content / "tags.json") << R"({"tags": []})";
    for (const char* s : {"MainMenu", "LoadingScene", "GamePlay"})
      std::ofstream(content / "scenes" / (std::string(s) + ".json"))
          << R"({"objects": [{"name": ")" << s << R"(Root"}]})";
    EXPECT_TRUE(world.Service<scenes::SceneService>().LoadContent(content));
  }
  ~LevelFrame() override { os::ClearOutcome(); }

  // The GameManager with every panel, ten level roots, and level `level` stored.
  GameManager& Build(int level = 1, int unlocked = 1, int roots = 10) {
    Prefs()._level = level;
    Prefs()._levelUnlock = unlocked;
    Prefs().Save();
    auto& lm = world.CreateObject("LevelManager").AddComponent<LevelManager>();
    for (int i = 1; i <= roots; ++i) {
      Object& r = world.CreateObject("Level" + std::to_string(i));
      r.SetActive(false);
      lm.Levels.push_back(&r);
    }
    Object& holder = world.CreateObject("GameManager");
    holder.SetActive(false);  // fields are set before it awakes, as a scene load does
    holder.AddComponent<audio::AudioSource>();
    auto& gm = holder.AddComponent<GameManager>();
    auto panel = [&](const char* name, bool on) {
      Object& p = world.CreateObject(name, &holder);
      p.SetActive(on);
      return Ref<Object>(&p);
    };
    gm.pnGamePlay = panel("pnGamePlay", true);
    gm.pnPause = panel("pnPause", false);
    gm.pnLevelComplete = panel("pnLevelComplete", false);
    gm.nextButton = &world.CreateObject("Next", gm.pnLevelComplete.Get());
    gm.pnGameOver = panel("pnGameOver", false);
    gm.pnPleaseWait = panel("pnPleaseWait", false);
    gm.fadScreen = panel("fadScreen", false);
    gm.emptyObject = panel("emptyObject", true);
    gm.emptyObject->SetLocalScale(glm::vec3(0.0f));
    holder.SetActive(true);
    Frames(1);
    return gm;
  }
  void Reset() {
    world.UnloadScenes();
    Time::SetTimeScale(1.0f);
    os::ClearOutcome();
  }
  std::string SceneName() const { return world.Scenes().empty() ? "" : world.Scenes().back()->name; }

  std::filesystem::path content;
};

TEST_F(LevelFrame, UnlockRuleIsAppliedAtOnceAndThePanelWaitsThreeSeconds) {
  struct Case {
    int level, unlocked, roots;
    int expectUnlock;
    bool expectNext;
  };
  const Case cases[] = {
      {1, 1, 10, 2, true},                               // fresh install
      {1, 4, 10, 4, true},                               // replaying an earlier level unlocks nothing
      {4, 4, 10, 5, true},     {6, 4, 10, 4, true},      // above the mark (a test level): nothing
      {9, 9, 10, 10, true},    {10, 10, 10, 10, false},  // the last level: the mark stays, Next hidden
      {12, 12, 13, 13, false},                           // Next stays hidden from level 10 on
  };
  for (const Case& c : cases) {
    Reset();
    GameManager& gm = Build(c.level, c.unlocked, c.roots);
    gm.LevelComplete();
    // Stored at once: a kill during the wait keeps the unlock.
    EXPECT_EQ(Stored("levelUnlock"), c.expectUnlock) << "level " << c.level;
    Frames(179);
    EXPECT_FALSE(gm.pnLevelComplete->activeSelf()) << "level " << c.level;
    Frames(1);  // 3 s = 180 frames
    EXPECT_TRUE(gm.pnLevelComplete->activeSelf()) << "level " << c.level;
    EXPECT_FALSE(gm.pnGamePlay->activeSelf());
    EXPECT_EQ(gm.nextButton->activeSelf(), c.expectNext) << "level " << c.level;
    EXPECT_EQ(os::Outcome(), std::optional<std::string>("complete"));
  }
}

// Finishing level 1 with a damaged unlock mark of 0: the mark was corrected at the level's
// load, so the unlock happens and says it was saved.
TEST_F(LevelFrame, ADamagedUnlockMarkNoLongerBlocksTheNextUnlock) {
  GameManager& gm = Build(1, 0);
  gm.LevelComplete();
  EXPECT_TRUE(logs.Contains("unlocked level 2, saved"));
  EXPECT_EQ(Stored("levelUnlock"), 2);
}

// An unwritable data folder: the unlock holds for this run, the line says it was not saved and
// the level-complete panel shows the one line about it.
TEST_F(LevelFrame, AnUnlockThatCannotBeSavedIsSaidSoInTheLogAndOnThePanel) {
  for (const bool writable : {true, false}) {
    Reset();
    prefs::UseDirectory(dataDir);
    Preferences::ResetInstanceForTests();
    GameManager& gm = Build();
    Object& line = world.CreateObject("txtNotSaved", gm.pnLevelComplete.Get());
    line.SetActive(false);
    gm.txtNotSaved = &line;
    if (!writable) {
      std::ofstream(dataDir / "blocker") << "x";
      prefs::UseDirectory(dataDir / "blocker" / "data");  // below a regular file: never writable
      Preferences::ResetInstanceForTests();
    }
    logs.Clear();
    gm.LevelComplete();
    EXPECT_EQ(Prefs().LevelUnlock(), 2) << "kept for this run";
    EXPECT_EQ(logs.Count(writable ? "unlocked level 2, saved" : "unlocked level 2, not saved"), 1);
    RunFor(3.1);
    EXPECT_TRUE(gm.pnLevelComplete->activeSelf());
    EXPECT_EQ(line.activeSelf(), !writable);
  }
}

TEST_F(LevelFrame, FirstOfCompleteAndOverDecidesAndEachActsOnce) {
  struct Case {
    const char* name;
    std::vector<int> calls;  // 1 = LevelComplete, 2 = GameOver, in order
    bool completePanel, overPanel;
    int unlock;
  };
  const Case cases[] = {
      {"completeManyTimes", {1, 1, 1, 1}, true, false, 2},
      {"overThenComplete", {2, 1}, false, true, 1},
      {"completeThenOver", {1, 2}, true, false, 2},
      {"overManyTimes", {2, 2, 2}, false, true, 1},
  };
  for (const Case& c : cases) {
    Reset();
    GameManager& gm = Build(1, 1);
    logs.Clear();
    for (int call : c.calls) {
      if (call == 1)
        gm.LevelComplete();
      else
        gm.GameOver();
      Frames(1);
    }
    RunFor(4.0);
    EXPECT_EQ(gm.pnLevelComplete->activeSelf(), c.completePanel) << c.name;
    EXPECT_EQ(gm.pnGameOver->activeSelf(), c.overPanel) << c.name;
    EXPECT_EQ(Stored("levelUnlock"), c.unlock) << c.name;
    EXPECT_LE(logs.Count("Level Complete Fun"), 1) << c.name;
    EXPECT_LE(logs.Count("Game Over Fun"), 1) << c.name;
    EXPECT_EQ(logs.Count("panel pnLevelComplete shown"), c.completePanel ? 1 : 0) << c.name;
  }
}

TEST_F(LevelFrame, GameOverPanelAfterTwoSeconds) {
  GameManager& gm = Build();
  gm.GameOver();
  Frames(119);
  EXPECT_FALSE(gm.pnGameOver->activeSelf());
  Frames(1);
  EXPECT_TRUE(gm.pnGameOver->activeSelf());
  EXPECT_FALSE(gm.pnGamePlay->activeSelf());
  EXPECT_EQ(os::Outcome(), std::optional<std::string>("over"));
}

TEST_F(LevelFrame, PauseStopsTheWorldAndIsRefusedAfterTheOutcome) {
  GameManager& gm = Build();
  gm.btn_pause();
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(audio::IsPaused());
  EXPECT_TRUE(gm.pnPause->activeSelf());
  EXPECT_FALSE(gm.pnGamePlay->activeSelf());
  const float before = Time::time();
  Frames(30);
  EXPECT_EQ(Time::time(), before);
  gm.btn_resume();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(audio::IsPaused());
  EXPECT_TRUE(gm.pnGamePlay->activeSelf());
  EXPECT_FALSE(gm.pnPause->activeSelf());

  gm.btn_pause();
  gm.LevelComplete();  // completed while paused: the routine waits on scaled time
  Time::SetTimeScale(1.0f);
  RunFor(3.1);
  EXPECT_FALSE(gm.pnPause->activeSelf());  // the outcome panel hides the pause panel
  gm.btn_resume();
  EXPECT_FALSE(gm.pnGamePlay->activeSelf());  // resume does nothing after the outcome
  gm.btn_pause();
  EXPECT_FALSE(gm.pnPause->activeSelf());  // nor does pause
}

TEST_F(LevelFrame, PauseInsideTheGameOverWaitIsIgnoredAndThePanelComes) {
  GameManager& gm = Build();
  gm.GameOver();
  Frames(30);
  gm.btn_pause();  // half a second into the 2 s wait
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(gm.pnPause->activeSelf());
  RunFor(1.6);
  EXPECT_TRUE(gm.pnGameOver->activeSelf());
  EXPECT_EQ(os::Outcome(), std::optional<std::string>("over"));
}

// A drivable machine dropped beside the world: the level is lost once it passes the fall
// height, with the game-over panel 2 s later; after a completion nothing is lost.
TEST_F(LevelFrame, ADrivableMachineThatFallsOffTheWorldLosesTheLevelOnce) {
  for (const bool completedFirst : {false, true}) {
    Reset();
    GameManager& gm = Build();
    Object& truck = world.CreateObject("Truck");
    truck.AddComponent<physics::BoxCollider>();
    truck.AddComponent<vehicles::Vehicle>();
    truck.SetPosition({500.0f, -100.0f, 0.0f});  // far off the beach, nothing below
    if (completedFirst) gm.LevelComplete();
    double fellAt = -1;
    for (int i = 0; i < 60 * 10 && fellAt < 0; ++i) {
      Frames(1);
      if (truck.position().y <= GameManager::kFallY) fellAt = world.timeDouble();
    }
    ASSERT_GT(fellAt, 0) << "the truck falls";
    RunFor(3.5);
    EXPECT_LT(truck.position().y, GameManager::kFallY - 10.0f) << "it keeps falling";
    EXPECT_EQ(gm.isOver, !completedFirst);
    EXPECT_EQ(gm.pnGameOver->activeSelf(), !completedFirst);
    EXPECT_EQ(logs.Count("'Truck' fell off the world"), completedFirst ? 0 : 1);
    EXPECT_EQ(logs.Count("Game Over Fun"), completedFirst ? 0 : 1);
    logs.Clear();
  }
}

// The fade screen lies over the level's buttons: they take clicks while the screen ramps in
// and out, and not while it covers.
TEST_F(LevelFrame, TheFadeScreenBlocksPointersOnlyWhileItCovers) {
  GameManager& gm = Build();
  Object& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>();
  Object& button = world.CreateObject("Button", &canvas);
  button.AddComponent<ui::RectLayout>().sizeDelta = {200, 100};
  button.AddComponent<ui::Image>();
  button.AddComponent<ui::Button>();
  Object& screen = *gm.fadScreen;
  screen.SetParent(&canvas);
  auto& full = screen.AddComponent<ui::RectLayout>();
  full.anchorMin = {0, 0};
  full.anchorMax = {1, 1};
  full.sizeDelta = {0, 0};
  screen.AddComponent<ui::Image>().color = {0, 0, 0, 0};
  auto& clip = screen.AddComponent<anim::Animation>();
  clip.clips = {{"FadInFadOut",
                 4,
                 anim::WrapMode::Once,
                 {{"", anim::Property::Alpha, {{0, 0}, {1, 1}, {3, 1}, {4, 0}}}}}};
  gm.fadAnimation = &clip;
  auto& ui = world.Service<ui::UiSystem>();
  Frames(1);
  gm.BlinkingScreen();
  struct Moment {
    double at;  // seconds into the fade
    bool clickable;
  };
  double t = 0;
  for (const Moment m : {Moment{0.3, true}, {0.7, true}, {1.5, false}, {2.9, false}, {3.5, true}}) {
    RunFor(m.at - t);
    t = m.at;
    EXPECT_TRUE(screen.activeSelf());
    EXPECT_EQ(ui.Click(button), m.clickable) << "at " << m.at << " s";
  }
}

TEST_F(LevelFrame, PleaseWaitCoversFourRealSecondsEvenWhilePaused) {
  GameManager& gm = Build();
  EXPECT_TRUE(gm.pnPleaseWait->activeSelf());
  Time::SetTimeScale(0.0f);
  Frames(238);
  EXPECT_TRUE(gm.pnPleaseWait->activeSelf());
  Frames(2);
  EXPECT_FALSE(gm.pnPleaseWait->activeSelf());
}

TEST_F(LevelFrame, SceneButtons) {
  struct Case {
    const char* name;
    void (GameManager::*button)();
    int level;
    const char* expectScene;
    int expectLevel;
    bool paused;
  };
  const Case cases[] = {
      {"next", &GameManager::btn_Next, 3, "LoadingScene", 4, false},
      {"nextOnLastLevel", &GameManager::btn_Next, 10, "LoadingScene", 10, false},
      {"replay", &GameManager::btn_Replay, 3, "LoadingScene", 3, false},
      {"mainMenu", &GameManager::btn_MainMenu, 3, "MainMenu", 3, false},
      {"mainMenuWhilePaused", &GameManager::btn_MainMenu, 3, "MainMenu", 3, true},
  };
  for (const Case& c : cases) {
    Reset();
    GameManager& gm = Build(c.level, c.level);
    if (c.paused) gm.btn_pause();
    (gm.*c.button)();
    Frames(31);  // Main Menu waits 0.5 s of real time first
    EXPECT_EQ(SceneName(), c.expectScene) << c.name;
    EXPECT_EQ(Stored("level"), c.expectLevel) << c.name;
    EXPECT_EQ(Time::timeScale(), 1.0f) << c.name;  // the next scene does not start paused
  }
}

TEST_F(LevelFrame, StoreButtonsOpenTheStorePages) {
  GameManager& gm = Build();
  gm.btn_moreFun();
  gm.btn_rate_Now();
  ASSERT_EQ(os::OpenedUrls().size(), 2u);
  EXPECT_EQ(os::OpenedUrls()[0], "https://" + os::StoreWebHost() + "/store/apps/developer?id=Ninefold+Games");
  EXPECT_EQ(os::OpenedUrls()[1],
            "https://" + os::StoreWebHost() + "/store/apps/details?id=" + os::ApplicationIdentifier());
  EXPECT_TRUE(logs.Contains("buttonClick is not set; no click"));  // checked, not dereferenced
}

TEST_F(LevelFrame, OverlappingFadesRestart) {
  GameManager& gm = Build();
  gm.BlinkingScreen();
  RunFor(3.0);
  gm.BlinkingScreen();  // the second fade runs its full 4 seconds
  RunFor(3.5);
  EXPECT_TRUE(gm.fadScreen->activeSelf());
  EXPECT_LT(gm.fadScreen->localScale().x, 2.0f);
  RunFor(0.6);
  EXPECT_FALSE(gm.fadScreen->activeSelf());
  EXPECT_TRUE(logs.Contains("fadAnimation is not set"));
}

// The level's time and the player's best: the first finish sets it, a faster one replaces it,
// a slower one keeps it. The best is on disk together with the unlock as soon as the level is
// complete (one write of the store), and the panel shows both times and marks a new best.
TEST_F(LevelFrame, BestTimeIsSetReplacedOrKeptAndStoredWithTheUnlock) {
  struct Case {
    const char* what;
    int storedBestMs;  // 0: none
    int expectBestMs;
    bool expectNewBest;
    const char* expectBestText;
  };
  // Ten seconds of play (600 frames after the first) before the level completes.
  const Case cases[] = {
      {"first", 0, 10000, true, "Best 0:10.0"},
      {"replaced", 12500, 10000, true, "Best 0:10.0"},
      {"kept", 9000, 9000, false, "Best 0:09.0"},
      {"damaged", -5, 10000, true, "Best 0:10.0"},  // a stored value of 0 or less is none
  };
  for (const Case& c : cases) {
    Reset();
    if (c.storedBestMs != 0) {
      prefs::Default().SetInt("bestTime1", c.storedBestMs);
      prefs::Default().Save();
      Preferences::ResetInstanceForTests();
    }
    GameManager& gm = Build(1, 1);
    auto text = [&](const char* name) {
      Object& o = world.CreateObject(name, gm.pnLevelComplete.Get());
      return Ref<ui::Text>(&o.AddComponent<ui::Text>());
    };
    gm.txtLevelTime = text("txtLevelTime");
    gm.txtBestTime = text("txtBestTime");
    Object& mark = world.CreateObject("newBestMark", gm.pnLevelComplete.Get());
    mark.SetActive(false);
    gm.newBestMark = &mark;
    Frames(600);
    gm.LevelComplete();
    const float finished = gm.LevelTime();
    EXPECT_EQ(Stored("bestTime1"), c.expectBestMs) << c.what;
    EXPECT_EQ(Stored("levelUnlock"), 2) << c.what << ": written in the same save";
    RunFor(3.1);
    EXPECT_EQ(gm.txtLevelTime->text, "Time 0:10.0") << c.what;
    EXPECT_EQ(gm.txtBestTime->text, c.expectBestText) << c.what;
    EXPECT_EQ(mark.activeSelf(), c.expectNewBest) << c.what;
    Frames(600);
    EXPECT_EQ(gm.LevelTime(), finished) << c.what << ": the clock stops at the completion";
  }
}

// A replayed level that unlocks nothing still stores a new best; one that sets no best and
// unlocks nothing writes nothing.
TEST_F(LevelFrame, ABestTimeIsStoredWithoutAnUnlockAndNothingIsWrittenForASlowerReplay) {
  GameManager& gm = Build(2, 5);
  Frames(300);
  gm.LevelComplete();
  EXPECT_EQ(Stored("bestTime2"), 5000);
  EXPECT_EQ(Stored("levelUnlock"), 5);
  Reset();
  std::filesystem::remove(dataDir / "prefs.json");
  Prefs()._bestTimes[2] = 1000;  // faster, in memory only: a save would write it
  GameManager& again = Build(2, 5);
  std::filesystem::remove(dataDir / "prefs.json");
  Frames(300);
  again.LevelComplete();
  EXPECT_FALSE(std::filesystem::exists(dataDir / "prefs.json"));
  EXPECT_FALSE(again.NewBest());
}

// Each way to lose names itself on the game-over panel: a machine that falls off the world by
// its own name, the scene binding's loss in general words.
TEST_F(LevelFrame, TheGameOverPanelNamesTheReason) {
  struct Case {
    const char* machine;  // nullptr: the bound handler, no machine
    const char* expect;
  };
  const Case cases[] = {
      {"Excavator", "The excavator fell off the beach"}, {"Truck", "The truck fell off the beach"},
      {"JetSki", "The jet ski fell off the beach"},      {"Loader(Clone)", "The loader fell off the beach"},
      {"Mixer_2", "The mixer fell off the beach"},       {nullptr, "The level was lost"},
  };
  for (const Case& c : cases) {
    Reset();
    GameManager& gm = Build();
    Object& reason = world.CreateObject("txtReason", gm.pnGameOver.Get());
    gm.txtGameOverReason = &reason.AddComponent<ui::Text>();
    if (c.machine) {
      Object& machine = world.CreateObject(c.machine);
      machine.AddComponent<vehicles::Vehicle>();
      machine.SetPosition({500.0f, GameManager::kFallY - 1.0f, 0.0f});
    } else {
      gm.GameOver();
    }
    RunFor(2.1);
    EXPECT_TRUE(gm.pnGameOver->activeSelf()) << c.expect;
    EXPECT_EQ(gm.txtGameOverReason->text, c.expect);
    EXPECT_EQ(logs.Count(std::string("lost: ") + c.expect), 1);
    logs.Clear();
  }
}

}  // namespace
}  // namespace bw::game
