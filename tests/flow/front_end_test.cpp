// The front end on the shipped scenes: level locks and completed marks, the carousel, starting a
// level, the loading screen, the menu's store buttons, the persistent objects and the time keys.
#include <fstream>
#include <set>

#include "flow/KeepAcrossScenes.h"
#include "flow/KeyPressPaused.h"
#include "flow/LevelSelection.h"
#include "flow/ListBank.h"
#include "flow/ListBox.h"
#include "flow/Loading.h"
#include "flow/StayAwake.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/os/os.h"
#include "platform/scenes/scenes.h"
#include "platform/time/time.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

// A stand-in for the advertising facade: the front end finds it by class name and calls its
// handlers, as it will call the real one.
class QuilloSdk : public Component {
  BW_CLASS(QuilloSdk)
 public:
  int shown = 0, hidden = 0;
  void ShowNative() { ++shown; }
  void HideNative() { ++hidden; }
};
void QuilloSdk::Describe(reflect::ClassBuilder<QuilloSdk>& c) {
  c.Handler("ShowNative", &QuilloSdk::ShowNative).Handler("HideNative", &QuilloSdk::HideNative);
}

class FrontEnd : public test::GameTest {
 protected:
  FrontEnd() {
    os::ResetForTests();
    Time::SetTimeScale(1.0f);
    world.Service<input::InputService>();
  }
  ~FrontEnd() override {
    os::ResetForTests();
    world.UnloadScenes();
  }
  scenes::SceneService& Scenes() { return world.Service<scenes::SceneService>(); }
  void UseShippedContent() { ASSERT_TRUE(Scenes().LoadContent(std::string(BW_SOURCE_DIR) + "/content")); }
  /// The level selection of the shipped main menu, opened with Play, with `unlocked` stored.
  LevelSelection& OpenLevels(int unlocked) {
    Prefs()._levelUnlock = unlocked;
    Prefs().Save();
    UseShippedContent();
    Scenes().LoadScene("MainMenu");
    Frames(2);
    Click("MainMenu/MenuPanel/btn_Play");
    return *world.FindObjectOfType<LevelSelection>();
  }
  bool Click(const char* path) {
    Object* o = world.Find(path);
    EXPECT_NE(o, nullptr) << path;
    const bool ok = o && world.Service<ui::UiSystem>().Click(*o);
    Frames(1);
    return ok;
  }
  std::string SceneName() { return world.ActiveScene().name; }
  ui::Button& PlayButton() { return *world.Find("LevelPanel/btnPlay")->GetComponent<ui::Button>(); }
  int ShownDescription(const LevelSelection& panel) {
    int shown = -1, count = 0;
    for (size_t i = 0; i < panel.texts.size(); ++i)
      if (panel.texts[i]->activeSelf()) shown = static_cast<int>(i), ++count;
    return count == 1 ? shown : -100 - count;
  }
  // Steps the carousel one box and lets it settle.
  void Step(int direction) {
    auto* list = world.FindObjectOfType<ui::CircularList>();
    if (direction > 0)
      list->SlideForward();
    else
      list->SlideBack();
    RunFor(0.5);
  }
};

TEST_F(FrontEnd, LevelButtonsFollowTheUnlockMark) {
  for (const int unlocked : {1, 2, 4, 10, 15}) {
    world.UnloadScenes();
    Prefs()._bestTimes = {{1, 65300}, {3, 1000}};
    LevelSelection& panel = OpenLevels(unlocked);
    ASSERT_EQ(panel.levels.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
      const ui::Button& b = *panel.levels[n - 1];
      const bool open = n <= unlocked;
      EXPECT_EQ(b.interactable, open) << "level " << n << " unlock " << unlocked;
      EXPECT_EQ(b.GetObject().GetChild(0)->activeSelf(), !open) << "lock of level " << n;
      EXPECT_EQ(b.GetObject().FindChild("Done")->activeSelf(), n < unlocked) << "done mark of level " << n;
      const char* best = n == 1 ? "Best 1:05.3" : n == 3 ? "Best 0:01.0" : "";
      EXPECT_EQ(b.GetObject().FindChild("BestTime")->GetComponent<ui::Text>()->text, best) << "level " << n;
    }
    // The carousel starts on level 1, always open.
    EXPECT_EQ(panel.CentredLevel(), 1);
    EXPECT_TRUE(PlayButton().interactable);
  }
}

TEST_F(FrontEnd, ALevelIsStoredThenLoadingSceneLoadsAndALockedOneStartsNothing) {
  OpenLevels(3);
  EXPECT_FALSE(Click("MainMenu/LevelPanel/Grid/Level_4"));      // locked: the click is refused
  world.FindObjectOfType<LevelSelection>()->btnSelectLevel(4);  // and the handler refuses it too
  EXPECT_TRUE(logs.Contains("LevelSelection: level 4 is locked (unlock mark 3); nothing started"));
  Frames(2);
  EXPECT_EQ(SceneName(), "MainMenu");
  EXPECT_EQ(Stored("level", 1), 1);

  Object* three = world.Find("MainMenu/LevelPanel/Grid/Level_3");
  ASSERT_TRUE(world.Service<ui::UiSystem>().Click(*three));
  Frames(1);                      // the click, the store and the request happen in this frame's UI phase
  EXPECT_EQ(Stored("level"), 3);  // on disk before the scene switch is carried out
  EXPECT_TRUE(logs.Contains("Level No : 3"));
  EXPECT_TRUE(os::ActivityIndicatorOn());
  EXPECT_EQ(SceneName(), "LoadingScene");
}

TEST_F(FrontEnd, CarouselWrapsAndItsPlayButtonFollowsTheCentredLevel) {
  LevelSelection& panel = OpenLevels(2);
  EXPECT_EQ(ShownDescription(panel), 0);
  // Forward round the ring and back again: each level shows the same lock and description
  // whichever way it was reached.
  std::vector<std::pair<bool, int>> forward(11), back(11);
  for (int i = 1; i <= 10; ++i) {
    Step(+1);
    const int level = i % 10 + 1;
    ASSERT_EQ(panel.CentredLevel(), level) << "step " << i;
    forward[level] = {PlayButton().interactable, ShownDescription(panel)};
    EXPECT_EQ(PlayButton().interactable, level <= 2) << "level " << level;
    EXPECT_EQ(PlayButton().GetComponent<ui::Image>()->sprite, level <= 2 ? panel.simple : panel.buttonLock);
    EXPECT_EQ(ShownDescription(panel), level - 1) << "level " << level;
  }
  for (int i = 1; i <= 10; ++i) {
    Step(-1);
    const int level = (10 - i) % 10 + 1;  // 10, 9, ... 1
    ASSERT_EQ(panel.CentredLevel(), level) << "back step " << i;
    back[level] = {PlayButton().interactable, ShownDescription(panel)};
  }
  EXPECT_EQ(forward, back);

  // The play button starts the centred level through btnSelectLevel.
  Step(+1);
  ASSERT_EQ(panel.CentredLevel(), 2);
  EXPECT_TRUE(Click("MainMenu/LevelPanel/btnPlay"));
  EXPECT_EQ(Stored("level"), 2);
  EXPECT_EQ(SceneName(), "LoadingScene");
}

TEST_F(FrontEnd, CarouselWithFewerEntriesThanTextsOrBoxesStaysInRange) {
  // Three entries, two descriptions, five boxes: every step wraps by the bank's own length.
  Object& bankObject = world.CreateObject("Bank");
  auto& bank = bankObject.AddComponent<ListBank>();
  bank.contents = {3, 1, 2};  // the carousel opens on level 3, locked on a fresh profile
  Object& panelObject = world.CreateObject("Panel");
  auto& panel = panelObject.AddComponent<LevelSelection>();
  for (int i = 0; i < 2; ++i) panel.texts.emplace_back(&world.CreateObject("Text", &panelObject));
  Object& listObject = world.CreateObject("List", &panelObject);
  auto& list = listObject.AddComponent<ui::CircularList>();
  list.entryCount = 3;
  panel.carousel = &list;
  Object& play = world.CreateObject("Play", &panelObject);
  play.AddComponent<ui::Image>();
  panel.btnPlay = &play.AddComponent<ui::Button>();
  for (int k = 0; k < 5; ++k) {
    Object& box = world.CreateObject("Box", &listObject);
    auto& ring = box.AddComponent<ui::CircularListBox>();
    auto& lb = box.AddComponent<ListBox>();
    lb.content = &world.CreateObject("Label", &box).AddComponent<ui::Text>();
    ring.onNextContent.push_back(*HandlerBinding::Make(box, "ListBox", "updateToNextContent"));
    ring.onLastContent.push_back(*HandlerBinding::Make(box, "ListBox", "updateToLastContent"));
  }
  Frames(2);
  EXPECT_EQ(panel.CentredLevel(), 3);
  EXPECT_FALSE(panel.btnPlay->interactable);  // the lock holds from the start, before any step
  for (int direction : {+1, -1})
    for (int i = 0; i < 7; ++i) {
      Step(direction);
      for (auto* box : list.Boxes()) {
        const auto* lb = box->GetComponent<ListBox>();
        EXPECT_GE(lb->_contentID, 0);
        EXPECT_LT(lb->_contentID, 3);
        EXPECT_EQ(lb->content->text, bank.getListContent(lb->_contentID));
      }
      const int centred = panel.CentredLevel();
      EXPECT_EQ(panel.btnPlay->interactable, centred == 1);
      EXPECT_EQ(panel.texts[0]->activeSelf(), centred == 3);  // descriptions go by entry
      EXPECT_EQ(panel.texts[1]->activeSelf(), centred == 1);  // entry 2 (level 2) has none
    }
  panel.PlayLeve();  // logs a box's index, starts nothing
  EXPECT_TRUE(logs.Contains("Content ID"));
  EXPECT_EQ(world.ActiveScene().name, "Untitled");
}

TEST_F(FrontEnd, LevelButtonWhoseLockHasNoImageStillLocksAndCheckNamesIt) {
  Prefs()._levelUnlock = 1;
  Object& panelObject = world.CreateObject("Panel");
  panelObject.SetActive(false);
  auto& panel = panelObject.AddComponent<LevelSelection>();
  for (int i = 0; i < 2; ++i) {
    Object& b = world.CreateObject("Level", &panelObject);
    panel.levels.emplace_back(&b.AddComponent<ui::Button>());
    world.CreateObject("Lock", &b);  // no Image on the overlay
  }
  std::vector<scenes::LoadChecked::Problem> problems;
  panel.CheckLoaded(world, problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[1].reason.find("level button 2 ('Panel/Level')"), std::string::npos)
      << problems[1].reason;
  panelObject.SetActive(true);
  Frames(2);
  EXPECT_TRUE(panel.levels[0]->interactable);
  EXPECT_FALSE(panel.levels[1]->interactable);
  EXPECT_TRUE(panel.levels[1]->GetObject().GetChild(0)->activeSelf());
  panel.PlayLeve();  // no list box in this panel: skipped
  EXPECT_TRUE(logs.Contains("LevelSelection: PlayLeve: no list box in the scene"));
}

class LoadingScreen : public FrontEnd {
 protected:
  // A content folder with a loading screen and stubs of the other scenes; `withGamePlay` false
  // leaves "GamePlay" out of the list, so its background load never gets ready.
  void Content(bool withGamePlay) {
    const auto dir = dataDir / "content";
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes.json")
        << (withGamePlay ? R"({"scenes": ["MainMenu", "LoadingScene", "GamePlay"]})"
                         : R"({"scenes": ["MainMenu", "LoadingScene"]})");
    for (const char* s : {"MainMenu", "GamePlay"})
      std::ofstream(dir / "scenes" / (std::string(s) + ".json"))
          << R"({"objects": [{"name": ")" << s << R"(Root"}]})";
    std::ofstream(dir / "scenes" / "LoadingScene.json") << R"({"objects": [{"name": "Screen", "components": [
      {"class": "Loading", "fillImage": "./Fill", "car": "./Car"}],
      "children": [{"name": "Fill", "components": [{"class": "Image", "type": 1, "fillAmount": 0}]}, {"name": "Car"}]}]})";
    ASSERT_TRUE(Scenes().LoadContent(dir));
  }
  float Fill() { return world.Find("Screen/Fill")->GetComponent<ui::Image>()->fillAmount(); }
  // A facade kept across loads, as the real one will be, then the loading screen.
  QuilloSdk& StartWithFacade() {
    Object& kept = world.CreateObject("Ads");
    auto& sdk = kept.AddComponent<QuilloSdk>();
    world.DontDestroyOnLoad(&kept);
    Scenes().LoadScene("LoadingScene");
    return sdk;
  }
};

TEST_F(LoadingScreen, FillsOverFourSecondsThenActivatesGamePlayAndHidesTheAd) {
  Content(true);
  QuilloSdk& sdk = StartWithFacade();
  Frames(1);
  const double start = world.timeDouble();
  Frames(1);  // the screen starts: the load is requested, the ad shown
  EXPECT_EQ(sdk.shown, 1);
  // First step at progress 0, a poll 1.5 s later at 0.9, then 4 s of filling.
  double activated = 0;
  float fillBefore = 0;
  while (world.timeDouble() - start < 8.0 && SceneName() == "LoadingScene") {
    fillBefore = Fill();
    Frames(1);
    if (SceneName() == "GamePlay") activated = world.timeDouble() - start;
  }
  EXPECT_GT(fillBefore, 0.99f);  // the last frame's tween step fills it up
  EXPECT_NEAR(activated, 1.5 + 4.0, 0.1);
  EXPECT_EQ(sdk.hidden, 1);
  EXPECT_NE(world.Find("GamePlayRoot"), nullptr);
}

TEST_F(LoadingScreen, WithoutAFacadeTheAdIsSkippedAndGamePlayStillActivates) {
  Content(true);
  Scenes().LoadScene("LoadingScene");
  RunFor(6.0);
  EXPECT_EQ(SceneName(), "GamePlay");
  EXPECT_EQ(logs.Count("Loading: no QuilloSdk in the scene; ShowNative skipped"), 1);
  EXPECT_EQ(logs.Count("Loading: no QuilloSdk in the scene; HideNative skipped"), 1);
}

TEST_F(LoadingScreen, ALoadThatNeverGetsReadyGivesUpAfterThirtySeconds) {
  Content(false);
  QuilloSdk& sdk = StartWithFacade();
  RunFor(29.0);
  EXPECT_EQ(SceneName(), "LoadingScene");
  EXPECT_EQ(sdk.hidden, 0);
  RunFor(3.0);  // the first poll after 30 s (polls come every 1.5 s)
  EXPECT_EQ(SceneName(), "MainMenu");
  EXPECT_EQ(logs.Count("Loading: \"GamePlay\" did not load in 30 s; back to the main menu"), 1);
  EXPECT_EQ(sdk.hidden, 1);
}

TEST_F(FrontEnd, StorePagesOpenNothingWithoutAFacadeAndOnlyWebAddressesOpen) {
  OpenLevels(1);
  Click("MainMenu/LevelPanel/btn_back");
  EXPECT_TRUE(Click("MainMenu/MenuPanel/btn_More_Fun"));
  EXPECT_TRUE(Click("MainMenu/MenuPanel/btn_RateUs"));
  EXPECT_TRUE(os::OpenedUrls().empty());
  EXPECT_EQ(logs.Count("MainMenuUI: no QuilloSdk in the scene; MoreFunURL() skipped"), 1);
  EXPECT_EQ(logs.Count("MainMenuUI: More Games: no address to open"), 1);
  EXPECT_EQ(logs.Count("MainMenuUI: Rate Us: no address to open"), 1);
  // Exit asks first; No goes back, Yes quits.
  EXPECT_TRUE(Click("MainMenu/MenuPanel/btn_Exit"));
  EXPECT_TRUE(Click("MainMenu/ExitPanel/btn_Exit_No"));
  EXPECT_FALSE(os::QuitRequested());
  EXPECT_TRUE(world.Find("MainMenu/MenuPanel/btn_Play"));
  EXPECT_TRUE(Click("MainMenu/MenuPanel/btn_Exit"));
  EXPECT_TRUE(Click("MainMenu/ExitPanel/btn_Exit_Yes"));
  EXPECT_TRUE(os::QuitRequested());
}

TEST_F(FrontEnd, ReturningToTheMenuRestoresTimeAndSound) {
  UseShippedContent();
  Time::SetTimeScale(0.0f);
  audio::SetPause(true);
  Scenes().LoadScene("MainMenu");
  Frames(2);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(audio::IsPaused());
}

TEST_F(FrontEnd, OnlyTheFirstPersistentObjectOfEachKindSurvivesSceneLoads) {
  UseShippedContent();
  Scenes().LoadScene("Splash");
  Frames(2);
  Object* awake = world.Find("StayAwake");
  Object* dev = world.Find("DevKeys");
  ASSERT_TRUE(awake && dev);
  EXPECT_EQ(os::SleepTimeout(), os::kSleepNever);
  // A second splash brings second copies: they go at once, the first ones stay.
  Scenes().LoadScene("Splash");
  Frames(2);
  EXPECT_EQ(world.FindObjectsOfType<StayAwake>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<KeepAcrossScenes>().size(), 1u);
  EXPECT_EQ(StayAwake::created.Get(), awake);
  EXPECT_EQ(KeepAcrossScenes::created.Get(), dev);
  EXPECT_EQ(logs.Count("Dont destroy : DevKeys"), 2);  // each copy logs at its creation
  RunFor(3.1);                                         // the splash moves on to the menu
  EXPECT_EQ(SceneName(), "MainMenu");
  EXPECT_EQ(world.Find("StayAwake"), awake);
  // Nothing else of the splash came along.
  std::set<std::string> kept;
  const auto& roots = world.ActiveScene().roots;
  world.VisitAll([&](Object& o) {
    if (!o.parent() && std::find(roots.begin(), roots.end(), &o) == roots.end()) kept.insert(o.name());
    return true;
  });
  EXPECT_EQ(kept, (std::set<std::string>{"DevKeys", "StayAwake"}));
}

TEST_F(FrontEnd, TimeKeysActOnlyInDevelopmentBuilds) {
  struct Case {
    bool dev;
    input::Key key;
    float expect;
  };
  const Case cases[] = {{true, input::Key::Alpha7, 0.0f},  {true, input::Key::Alpha8, 0.05f},
                        {true, input::Key::Alpha9, 0.3f},  {true, input::Key::Alpha0, 1.0f},
                        {false, input::Key::Alpha7, 1.0f}, {false, input::Key::Alpha8, 1.0f}};
  world.CreateObject("DevKeys").AddComponent<KeyPressPaused>();
  Frames(1);
  for (const Case& c : cases) {
    os::SetDevelopmentBuild(c.dev);
    Time::SetTimeScale(c.key == input::Key::Alpha0 ? 0.3f : 1.0f);
    if (!c.dev) Time::SetTimeScale(1.0f);
    input::PressKey(c.key);
    Frames(1);
    input::ReleaseKey(c.key);
    Frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), c.expect) << input::KeyName(c.key) << " dev " << c.dev;
  }
}

}  // namespace
}  // namespace bw::game
