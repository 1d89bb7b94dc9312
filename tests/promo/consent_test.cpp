// The consent screen of the first start, the typewriter text and the development screens.
#include "platform/os/os.h"
#include "platform/scenes/scenes.h"
#include "platform/time/time.h"
#include "platform/ui/ui.h"
#include "promo/QuilloAutoType.h"
#include "promo/QuilloPrivacyPolicyController.h"
#include "promo/Sample.h"
#include "promo/TestPromo.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

// Records what the consent flag read on disk when Continue's action ran; may fail on purpose.
class ConsentProbe : public Component {
  BW_CLASS(ConsentProbe)
 public:
  static inline std::vector<int> seen;
  void Record() { seen.push_back(StoredFlag()); }
  void Fail() { throw std::runtime_error("a broken action"); }
  static int StoredFlag() {
    prefs::Store s(prefs::DataDir() / "prefs.json");
    s.Load();
    return s.GetInt("PolicyAgreed", 0);
  }
};
void ConsentProbe::Describe(reflect::ClassBuilder<ConsentProbe>& c) {
  c.Handler("Record", &ConsentProbe::Record).Handler("Fail", &ConsentProbe::Fail);
}
BW_REGISTER(ConsentProbe)

class Consent : public test::GameTest {
 protected:
  Consent() {
    os::ResetForTests();
    ConsentProbe::seen.clear();
    EXPECT_TRUE(world.Service<scenes::SceneService>().LoadContent(std::string(BW_SOURCE_DIR) + "/content"));
  }
  ~Consent() override { os::ResetForTests(); }
  std::string SceneName() { return world.ActiveScene().name; }
  bool Click(const char* path) {
    Object* o = world.Find(path);
    const bool ok = o && world.Service<ui::UiSystem>().Click(*o);
    Frames(1);
    return ok;
  }
};

TEST_F(Consent, AskedAtTheFirstStartOnlyAndContinueReachesTheSplash) {
  world.Service<scenes::SceneService>().LoadScene(0);
  RunFor(5.0);
  EXPECT_EQ(SceneName(), "Consent");  // it waits for the player
  EXPECT_TRUE(Click("Consent/Panel/btnPrivacy"));
  EXPECT_EQ(os::OpenedUrls(), std::vector<std::string>{QuilloPrivacyPolicyController::PrivacyPolicyLink});
  EXPECT_TRUE(Click("Consent/Panel/btnContinue"));
  EXPECT_EQ(Stored("PolicyAgreed"), 1);
  EXPECT_EQ(SceneName(), "Splash");

  // The next start: the screen goes at once, without a click.
  world.UnloadScenes();
  prefs::ResetDefault();  // a new run reads the file
  world.Service<scenes::SceneService>().LoadScene(0);
  Frames(3);
  EXPECT_EQ(SceneName(), "Splash");
  EXPECT_TRUE(logs.Contains("consent: agreed earlier; the consent screen is skipped"));
}

TEST_F(Consent, QuitLeavesTheConsentUnwritten) {
  world.Service<scenes::SceneService>().LoadScene(0);
  Frames(2);
  EXPECT_TRUE(Click("Consent/Panel/btnQuit"));
  EXPECT_TRUE(os::QuitRequested());
  EXPECT_EQ(Stored("PolicyAgreed", -1), -1);
  EXPECT_EQ(SceneName(), "Consent");
}

TEST_F(Consent, ContinueStoresFirstAndAFailingActionStopsNeitherTheOthersNorTheNextScene) {
  Object& screen = world.CreateObject("Screen");
  screen.SetActive(false);
  screen.AddComponent<ConsentProbe>();
  auto& consent = screen.AddComponent<QuilloPrivacyPolicyController>();
  consent.onContinue = {*HandlerBinding::Make(screen, "ConsentProbe", "Record"),
                        *HandlerBinding::Make(screen, "ConsentProbe", "Fail"),
                        *HandlerBinding::Make(screen, "ConsentProbe", "Record")};
  screen.SetActive(true);
  Frames(2);
  consent.OnClickContinueButton();
  EXPECT_EQ(ConsentProbe::seen, (std::vector<int>{1, 1}));  // on disk before the actions ran
  EXPECT_FALSE(screen.activeSelf());
  Frames(1);
  EXPECT_EQ(SceneName(), "Splash");
}

TEST_F(Consent, TypewriterWritesALetterAFramePlusThePauseApart) {
  Object& o = world.CreateObject("Typer");
  auto& typer = o.AddComponent<QuilloAutoType>();
  auto& label = world.CreateObject("Label").AddComponent<ui::Text>();
  label.text = "old";
  Frames(1);
  std::vector<std::pair<std::string, double>> seen;
  const double start = world.timeDouble();
  typer.typeText(label, "abc");
  seen.emplace_back(label.text, 0.0);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    if (label.text != seen.back().first) seen.emplace_back(label.text, world.timeDouble() - start);
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "a");  // the first letter at once
  EXPECT_EQ(seen[1].first, "ab");
  EXPECT_EQ(seen[2].first, "abc");
  // One frame, then 0.2 s of game time: the wait begins a frame later and ends at the first
  // frame 0.2 s on (13 frames at 60 fps).
  EXPECT_NEAR(seen[1].second, 1.0 / 60 + 0.2, 1.01 / 60);
  EXPECT_NEAR(seen[2].second - seen[1].second, 1.0 / 60 + 0.2, 1.01 / 60);
  EXPECT_EQ(typer.message, "abc");

  // A frozen game holds the typing; a second call types beside the first.
  Time::SetTimeScale(0.0f);
  typer.typeText(label, "xyz");
  Frames(30);
  EXPECT_EQ(label.text, "x");
  Time::SetTimeScale(1.0f);
  typer.typeText(label, "12");
  RunFor(1.0);
  // "12" emptied the label; both routines went on appending their own letters.
  EXPECT_EQ(label.text.size(), 4u);
  EXPECT_NE(label.text.find('2'), std::string::npos);
  EXPECT_NE(label.text.find('z'), std::string::npos);
}

TEST_F(Consent, TypewriterNeverSplitsALetter) {
  auto& typer = world.CreateObject("Typer").AddComponent<QuilloAutoType>();
  auto& label = world.CreateObject("Label").AddComponent<ui::Text>();
  typer.letterPause = 0.0f;
  Frames(1);
  typer.typeText(label, "é€");
  EXPECT_EQ(label.text, "é");
  RunFor(0.2);
  EXPECT_EQ(label.text, "é€");
}

TEST_F(Consent, DevelopmentScreensSendNothingInAReleaseBuildAndSkipAMissingFacade) {
  for (const bool dev : {false, true}) {
    world.UnloadScenes();
    logs.Clear();
    os::SetDevelopmentBuild(dev);
    Object& screen = world.CreateObject("Sample");
    auto& sample = screen.AddComponent<Sample>();
    auto& promo = screen.AddComponent<TestPromo>();
    Frames(2);
    EXPECT_EQ(sample.enabled(), dev);
    EXPECT_EQ(logs.Contains("Sample: no QuilloSdk in the scene; SetGenderAge(Male, 28) skipped"), dev)
        << "dev " << dev;
    EXPECT_EQ(logs.Contains("Sample: a development screen; switched off in a release build"), !dev);
    promo.btnQuilloShowAds();
    promo.btnQuilloRequestAds();
    EXPECT_TRUE(logs.Contains("TestPromo: no CrossPromo in the scene; showQuilloAds skipped"));
    EXPECT_TRUE(logs.Contains("TestPromo: no CrossPromo in the scene; requestQuilloAds skipped"));
    sample.ButtonClick();
    sample.ButtonClick();
    EXPECT_EQ(sample.count, 2);
  }
}

}  // namespace
}  // namespace bw::game
