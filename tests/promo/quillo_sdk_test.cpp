// The advertising facade against the offline provider: sequences with skip-first and two
// failovers per fill pattern, initial requests, store selection, one instance per run, and the
// cross-promotion interstitial it makes from its template.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "platform/net/net.h"
#include "platform/os/os.h"
#include "platform/scenes/scenes.h"
#include "platform/time/time.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "promo/CrossPromo.h"
#include "promo/QuilloSdk.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

using ads::Fill;
using N = AdNetwork;
// Drives QuilloSdk through its show calls and reads the outcome from the provider's load counts,
// the test ads on its overlay, and the log. Make wakes a configured facade, which requests its
// formats; RunFor lets the answers arrive; a show call then uses what is ready and asks for a
// replacement. The facade and CrossPromo keep state beyond one object, so the fixture resets both
// and the loops reset the facade. CrossPromoTest adds a local server for the promotion list and
// its pictures. The letters keep the sequence tables short.
constexpr N E = N::EMPTY, I = N::ADMOBINTERSTITIAL, H = N::ADMOBHOUSEINTERSTITIAL, Q = N::QUILLOINTERSTITIAL,
            V = N::ADMOBREWARDEDVIDEO;

class QuilloSdkTest : public test::WorldTest {
 protected:
  QuilloSdkTest() {
    os::ResetForTests();
    QuilloSdk::ResetForTests();
    CrossPromo::ResetForTests();
    os::SetApplicationIdentifier("com.beachworks.game");
  }
  ~QuilloSdkTest() override {
    QuilloSdk::ResetForTests();
    CrossPromo::ResetForTests();
    os::ResetForTests();
  }
  ads::AdsService& sdk() { return ads::AdsService::Of(world); }
  void Behave(const std::string& unit, Fill fill) { sdk().SetBehaviour(unit, {fill, 0.5, 30.0}); }

  // A facade configured by `setup` before it wakes, as a scene would configure it.
  QuilloSdk& Make(const std::function<void(QuilloSdk&)>& setup, const char* name = "Sdk") {
    Object& o = world.CreateObject(name);
    // A component added to an inactive object does not wake yet, so the unit ids and the test's
    // own setup are in place when SetActive(true) starts the facade and it makes its first
    // requests.
    o.SetActive(false);
    auto& facade = o.AddComponent<QuilloSdk>();
    facade.gpAdmobInterstitialID = "inter";
    facade.gpAdmobHouseInterstitialID = "house";
    facade.gpAdmobRewardedID = "video";
    facade.gpAdmobBannerID = "banner";
    facade.gpAdmobNativeID = "native";
    setup(facade);
    o.SetActive(true);
    return facade;
  }

  // Which full-screen test ads are on screen ("I", "H", "V"), then closes them all.
  std::string TakeShown() {
    std::string shown;
    Object* overlay = sdk().Overlay();
    // Walks a copy, since destroying an ad can change the overlay's own list of children.
    for (Object* e : std::vector<Object*>(overlay->children()))
      if (e->activeSelf()) {
        if (e->name() == "Test ad inter") shown += "I";
        if (e->name() == "Test ad house") shown += "H";
        if (e->name() == "Test ad video") shown += "V";
        // Banner and native views stay, as they are not full-screen ads and a show call is not
        // judged by them.
        if (e->name() != "Test ad banner" && e->name() != "Test ad native") world.Destroy(e);
      }
    if (auto& video = ads::RewardBasedVideoAd::Instance(); video.IsShowing()) video.Close();
    return shown.empty() ? "-" : shown;
  }
  // The facade's own lines, without the wrapper's event lines.
  std::vector<std::string> FacadeLines() const {
    std::vector<std::string> out;
    for (const auto& l : logs.Lines())
      if (l.find("event received") == std::string::npos) out.push_back(l);
    return out;
  }
};

TEST_F(QuilloSdkTest, SequencesShowTheirKindsWithFailoverPerFillPattern) {
  struct Case {
    const char* name;
    AdSequence sequence;
    std::vector<std::pair<std::string, Fill>> fills;  // units not named fill
    std::string shown;                                // per call: "-" nothing, else the kinds shown
    std::vector<std::string> lines;                   // empty: not compared
  };
  auto seq = [](std::vector<N> kinds, N f1, N f2, bool skip) {
    AdSequence s;
    s.adSequence = std::move(kinds);
    s.failOver = f1;
    s.failOver2 = f2;
    s.skipFirst = skip;
    return s;
  };
  // In the first case, call 1 does nothing and logs nothing; calls 2 to 5 log 1, 2, 0, 1 and take
  // I, EMPTY, EMPTY, I, which gives -I--I. Without skip-first the first call logs 0 and shows the
  // first kind. In the slow case the interstitial has not arrived by either call, while the house
  // ad is requested again after its show and is back for the second, hence HH.
  const std::vector<Case> cases = {
      {"skip-first, then the list repeating",
       seq({I, E, E}, E, E, true),
       {},
       "-I--I",
       {"1", "ADMOBINTERSTITIAL", "2", "EMPTY", "0", "EMPTY", "1", "ADMOBINTERSTITIAL"}},
      {"without skip-first the first call shows position 0", seq({I}, E, E, false), {}, "III", {}},
      {"first failover", seq({I}, V, H, false), {{"inter", Fill::NoFill}}, "VV", {}},
      {"second failover",
       seq({I}, H, V, false),
       {{"inter", Fill::NoFill}, {"house", Fill::Fail}},
       "V",
       {"0", "ADMOBINTERSTITIAL", "Failed: ADMOBINTERSTITIAL", "fail over result False"}},
      {"nothing ready",
       seq({I}, H, V, false),
       {{"inter", Fill::NoFill}, {"house", Fill::NoFill}, {"video", Fill::NoFill}},
       "--",
       {}},
      {"a failover equal to the kind ends the chain",
       seq({V}, V, I, false),
       {{"video", Fill::NoFill}},
       "-",
       {"0", "ADMOBREWARDEDVIDEO", "Failed: ADMOBREWARDEDVIDEO"}},
      {"an EMPTY failover counts as shown",
       seq({H}, E, I, false),
       {{"house", Fill::NoFill}},
       "-",
       {"0", "ADMOBHOUSEINTERSTITIAL", "Failed: ADMOBHOUSEINTERSTITIAL", "fail over result True"}},
      {"the second failover may repeat the failed kind",
       seq({I}, H, I, false),
       {{"house", Fill::NoFill}, {"inter", Fill::Slow}},
       "-",
       {}},
      {"a slow interstitial is not ready for the first calls",
       seq({I}, H, E, false),
       {{"inter", Fill::Slow}},
       "HH",
       {}},
      {"a cross-promotion without a template is not shown",
       seq({Q}, V, E, false),
       {},
       "V",
       {"0", "QUILLOINTERSTITIAL",
        "QuilloSdk: no CrossPromo in the cross-promotion template; QUILLOINTERSTITIAL not shown",
        "Failed: QUILLOINTERSTITIAL", "fail over result True"}},
      {"a value that is no kind is not shown",
       seq({static_cast<N>(7)}, I, E, false),
       {},
       "I",
       {"0", "7", "Failed: 7", "fail over result True"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuilloSdk::ResetForTests();
    // Behaviours stay in the provider from case to case, so the units go back to filling before
    // this case's exceptions are applied.
    for (const char* unit : {"inter", "house", "video"}) Behave(unit, Fill::Fill);
    for (const auto& [unit, fill] : c.fills) Behave(unit, fill);
    auto& facade = Make([&](QuilloSdk& f) { f.adSequences = {c.sequence}; });
    RunFor(1.0);
    // Drops the lines of waking and loading, so that what is compared comes from the ShowSequence
    // calls.
    logs.Clear();
    std::string shown;
    for (size_t call = 0; call < c.shown.size(); ++call) {
      facade.ShowSequence(0);
      shown += TakeShown();
      RunFor(1.0);  // the re-requested ads arrive
    }
    EXPECT_EQ(shown, c.shown);
    if (!c.lines.empty()) {
      EXPECT_EQ(FacadeLines(), c.lines);
    }
    world.Destroy(&facade.GetObject());
    Frames(1);
  }
}

// The interstitial, house and video kinds occur several times across the lists and failovers, yet
// waking asks for each unit once.
TEST_F(QuilloSdkTest, RequestsEachFormatOnceAndOnceMoreAfterEveryShowAttempt) {
  auto& facade = Make([](QuilloSdk& f) {
    f.adSequences = {{0, {I, H, I}, V, E, false, true}, {0, {V, Q}, I, H, true, true}};
  });
  EXPECT_EQ(sdk().LoadCount("inter"), 1);
  EXPECT_EQ(sdk().LoadCount("house"), 1);
  EXPECT_EQ(sdk().LoadCount("video"), 1);
  EXPECT_EQ(sdk().LoadCount("banner"), 0) << "no banner configured";
  EXPECT_EQ(sdk().LoadCount("native"), 0);
  RunFor(1.0);
  facade.ShowSequence(0);  // interstitial shown: one new request
  EXPECT_EQ(sdk().LoadCount("inter"), 2);
  facade.ShowSequence(0);  // house shown
  EXPECT_EQ(sdk().LoadCount("house"), 2);
  // No time has passed since the first call, so its replacement request is still unanswered when
  // position 2 wants an interstitial again.
  facade.ShowSequence(0);  // the new interstitial is still loading: failover to the video
  EXPECT_EQ(sdk().LoadCount("inter"), 2) << "the pending interstitial is kept";
  EXPECT_EQ(sdk().LoadCount("video"), 2);
  // Ids outside the list, and the skipped first call, do nothing and log nothing.
  logs.Clear();
  facade.ShowSequence(2);
  facade.ShowSequence(-1);
  facade.ShowSequence(1);
  EXPECT_TRUE(logs.Lines().empty());
  // The banner is never requested by showing it; the native view is, on first use.
  facade.ShowBanner();
  facade.HideBanner();
  EXPECT_EQ(sdk().LoadCount("banner"), 0);
  facade.ShowNative();
  facade.ShowNative();
  EXPECT_EQ(sdk().LoadCount("native"), 1);
  RunFor(1.0);
  ASSERT_TRUE(facade.adMob.nativeExpressAdView);
  EXPECT_TRUE(facade.adMob.nativeExpressAdView->IsVisible());
  facade.HideNative();
  EXPECT_FALSE(facade.adMob.nativeExpressAdView->IsVisible());
}

// ShowNative is called before the ad has loaded, and hideNativeOnStart still wins at that point:
// the view arrives hidden, and a second ShowNative after the load reveals it. Whether the request
// came at start or from the first ShowNative, the unit ends with one load.
TEST_F(QuilloSdkTest, TheNativeViewIsRequestedAtStartOnlyWhenConfiguredAndHiddenOnLoadWhenAsked) {
  struct Case {
    bool admobNative, hideNativeOnStart;
    int loadsAtStart;
    bool visibleOnLoad;
  };
  const Case cases[] = {
      {true, false, 1, true}, {true, true, 1, false}, {false, false, 0, true}, {false, true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.admobNative) + std::to_string(c.hideNativeOnStart));
    QuilloSdk::ResetForTests();
    // The provider's load counts outlive a facade, so a unit name per case, such as native10 for
    // true and false, keeps the four cases apart.
    const std::string unit = "native" + std::to_string(c.admobNative) + std::to_string(c.hideNativeOnStart);
    auto& facade = Make([&](QuilloSdk& f) {
      f.gpAdmobNativeID = unit;
      f.admobNative = c.admobNative;
      f.hideNativeOnStart = c.hideNativeOnStart;
      f.admobNativePosition = ads::AdPosition::Top;
    });
    EXPECT_EQ(sdk().LoadCount(unit), c.loadsAtStart);
    EXPECT_EQ(facade.adMob.hideNative, c.hideNativeOnStart);
    facade.ShowNative();  // requests on first use, whatever admobNative said
    EXPECT_EQ(sdk().LoadCount(unit), 1);
    RunFor(1.0);
    ASSERT_TRUE(facade.adMob.nativeExpressAdView);
    EXPECT_EQ(facade.adMob.nativeExpressAdView->position(), ads::AdPosition::Top);
    EXPECT_EQ(facade.adMob.nativeExpressAdView->IsVisible(), c.visibleOnLoad);
    facade.ShowNative();
    EXPECT_TRUE(facade.adMob.nativeExpressAdView->IsVisible()) << "a hidden view shows when asked";
    world.Destroy(&facade.GetObject());
    Frames(1);
  }
}

// Google takes the default units and the configured gpMoreFunURL. Amazon takes the am units and
// ignores gpMoreFunURL: its page is the rate-us address with showAll=1 added. The two passes count
// different units, so the loads of the first do not disturb the second.
TEST_F(QuilloSdkTest, StoreSelectionChoosesUnitsAndPages) {
  for (AndroidStore store : {AndroidStore::Google, AndroidStore::Amazon}) {
    QuilloSdk::ResetForTests();
    auto& facade = Make([&](QuilloSdk& f) {
      f.androidStore = store;
      f.gpMoreFunURL = "https://play.google.com/store/apps/developer?id=Ninefold+Games";
      f.amAdmobInterstitialID = "am-inter";
      f.admobBanner = true;
      f.amAdmobBannerID = "am-banner";
      f.adSequences = {{0, {I}, E, E, true, true}};
    });
    if (store == AndroidStore::Google) {
      EXPECT_EQ(facade.store, "google");
      EXPECT_EQ(facade.MoreFunURL(), "https://play.google.com/store/apps/developer?id=Ninefold+Games");
      EXPECT_EQ(facade.RateUsURL(), "https://play.google.com/store/apps/details?id=com.beachworks.game");
      EXPECT_EQ(sdk().LoadCount("inter"), 1);
      EXPECT_EQ(sdk().LoadCount("banner"), 1);
    } else {
      EXPECT_EQ(facade.store, "amazon");
      EXPECT_EQ(facade.RateUsURL(), "https://www.amazon.com/gp/mas/dl/android?p=com.beachworks.game");
      EXPECT_EQ(facade.MoreFunURL(), facade.RateUsURL() + "&showAll=1");
      EXPECT_EQ(sdk().LoadCount("am-inter"), 1);
      EXPECT_EQ(sdk().LoadCount("am-banner"), 1);
    }
    world.Destroy(&facade.GetObject());
    Frames(1);
  }
}

// The first call finds the interstitial still loading and moves count to 1. That counter tells the
// survivor from a copy, which starts at 0, and the single load at the end shows that neither the
// call nor the copy asked again.
TEST_F(QuilloSdkTest, TheFirstInstanceSurvivesAndLaterCopiesDestroyThemselves) {
  auto& first = Make([](QuilloSdk& f) { f.adSequences = {{0, {I, E}, E, E, false, true}}; });
  first.ShowSequence(0);
  // A Ref and not a plain pointer, because the object is gone after the next frame and the test
  // still has to ask about it.
  const Ref<QuilloSdk> later = &Make(
      [](QuilloSdk& f) {
        f.adSequences = {{0, {I, E}, E, E, false, true}};
      },
      "Later");
  Frames(1);
  EXPECT_FALSE(later.Get()) << "the later copy is gone";
  EXPECT_EQ(QuilloSdk::Instance(), &first);
  EXPECT_EQ(first.adSequences[0].count, 1) << "the survivor keeps its counters";
  EXPECT_EQ(sdk().LoadCount("inter"), 1) << "the later copy requested nothing; the pending load is kept";
}

// Scene data gives kinds as numbers. The list error names the member and the index, here [1] for
// the 5 that follows a valid 1. In the last check the value 1 is valid, so it is the key failover,
// with a small o, that is refused and not silently dropped.
TEST_F(QuilloSdkTest, ScenesRefuseAKindOutsideTheList) {
  // The members assigned here hold numbers and no references, so a resolver that finds nothing is
  // enough.
  struct NoResolver : reflect::Resolver {
    Object* ResolveObject(std::string_view, std::string&) const override { return nullptr; }
    Identity* ResolveAsset(std::string_view, std::string_view, std::string&) const override {
      return nullptr;
    }
  } resolver;
  AdSequence s;
  reflect::Value v;
  v.data = reflect::Value::Map{
      {"adSequence", reflect::Value{reflect::Value::Array{reflect::Value{1.0}, reflect::Value{5.0}}}}};
  const auto error = reflect::FieldTraits<AdSequence>::Assign(s, v, resolver);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("adSequence: [1]: ad kind 5 is none of"), std::string::npos) << *error;
  v.data = reflect::Value::Map{{"failOver", reflect::Value{-1.0}}};
  EXPECT_TRUE(reflect::FieldTraits<AdSequence>::Assign(s, v, resolver));
  v.data = reflect::Value::Map{{"failover", reflect::Value{1.0}}};
  EXPECT_TRUE(reflect::FieldTraits<AdSequence>::Assign(s, v, resolver)) << "a misspelt member is refused";
}

TEST_F(QuilloSdkTest, GenderAndAgeGoToAnalyticsWithOneLine) {
  auto& facade = Make([](QuilloSdk&) {});
  facade.SetGenderAge(analytics::Gender::Female, 30);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900: with tm_year 125 and age 30 the line ends in 125 + 1900 - 30 = 1995.
  EXPECT_EQ(logs.Count("Gender set : Female Birth year: " + std::to_string(local.tm_year + 1900 - 30)), 1);
  EXPECT_TRUE(facade.ShowTesselAd());
  EXPECT_EQ(logs.Count("Please use admob mediation"), 1);
}

// Loads the shipped content, so the scene names and the facade's settings there are part of what
// is tested. The facade has to outlive the change from Consent to LoadingScene: the same pointer
// is expected afterwards, and the native view, absent before, must then be on screen.
TEST_F(QuilloSdkTest, TheShippedFacadeSurvivesTheFirstSceneAndShowsTheLoadingScreensNativeAd) {
  world.Service<input::InputService>();
  Time::SetTimeScale(1.0f);
  auto& scenes = world.Service<scenes::SceneService>();
  ASSERT_TRUE(scenes.LoadContent(std::string(BW_SOURCE_DIR) + "/content"));
  scenes.LoadScene("Consent");
  Frames(2);
  QuilloSdk* facade = QuilloSdk::Instance();
  ASSERT_TRUE(facade);
  EXPECT_TRUE(facade->crossPromo) << "the template holds a CrossPromo";
  // Both More Games buttons open the developer page the level panels open.
  EXPECT_EQ(facade->MoreFunURL(), os::StoreUrl("/store/apps/developer?id=Ninefold+Games"));
  EXPECT_FALSE(facade->adMob.nativeExpressAdView) << "nothing is requested before the loading screen";
  EXPECT_FALSE(facade->adMob.bannerView) << "no banner in the game";
  scenes.LoadScene("LoadingScene");
  RunFor(1.0);
  EXPECT_EQ(QuilloSdk::Instance(), facade);
  ASSERT_TRUE(facade->adMob.nativeExpressAdView);
  EXPECT_TRUE(facade->adMob.nativeExpressAdView->IsVisible());
  RunFor(20.0);  // the gameplay scene activates: the native ad goes
  EXPECT_FALSE(facade->adMob.nativeExpressAdView->IsVisible());
  EXPECT_FALSE(facade->crossPromo->IsShown());
  world.UnloadScenes();
}

// ---- the cross-promotion interstitial ---------------------------------------------------------

class CrossPromoTest : public QuilloSdkTest {
 protected:
  // The base constructor has already run its os reset by now, so the server address set here is
  // not wiped by it.
  CrossPromoTest() {
    net::Limits limits;
    limits.totalTimeoutMs = 2000;
    net::NetService::Of(world).SetLimits(limits);
    os::SetServerBaseAddress(server.base() + "/doc");
  }
  // The template: a canvas, under it the interstitial with its group, title and picture.
  Object& Template() {
    // CrossPromo is added last, once the canvas, group, title and picture exist. The tests assign
    // neither thisCanv nor txtTitle, so the script has to find them in this tree itself. The root
    // ends inactive: it serves as the pattern for the facade's own instance and is not meant to
    // appear.
    Object& root = world.CreateObject("QuilloCrossPromo");
    root.AddComponent<ui::Canvas>();
    Object& promo = world.CreateObject("Promo", &root);
    promo.AddComponent<ui::CanvasGroup>();
    world.CreateObject("_t8t_title", &promo).AddComponent<ui::Text>();
    world.CreateObject("_promo512", &promo).AddComponent<ui::RawImage>();
    promo.AddComponent<CrossPromo>();
    root.SetActive(false);
    return root;
  }
  void ServeList(const std::vector<std::pair<std::string, std::string>>& games) {
    std::string xml = "<games><count id=\"" + std::to_string(games.size()) + "\"/>";
    for (size_t i = 0; i < games.size(); ++i)
      xml += "<game id=\"" + std::to_string(i + 1) + "\"><promoText>Game " + std::to_string(i + 1) +
             "</promoText><thumbURL>" + games[i].first + "</thumbURL><Link>" + games[i].second +
             "</Link></game>";
    server.Serve("quillostudioads/qs_android_interstitial.xml", xml + "</games>");
  }
  // Waits until the promotion is prepared and no picture download is open. The wait is bounded and
  // asserts nothing, so a promotion that did not arrive shows up in the checks that follow.
  void Wait(const CrossPromo& p) {
    for (int i = 0; i < 2000 && !(p.prepared() && (!p.www || p.www->isDone())); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  test::HttpServer server;
};

// The list moves on after goPromoGame or closePromoGame. Game 1 has a whole picture: it shows, and
// a tap opens its link and hides it. Game 2 is HTML sent as a PNG, so showing it fails and the
// sequence falls to the video. closePromoGame then moves on to game 3 although no promotion was on
// screen.
TEST_F(CrossPromoTest, ShownOnlyWithAWholePictureAndAboveEveryCanvas) {
  server.Serve("a.png", test::MakePng(4, 4), "image/png");
  server.Serve("notapicture.png", "<html>error</html>", "image/png");
  ServeList(
      {{server.base() + "/doc/a.png", "https://play.google.com/store/apps/details?id=com.x.one"},
       {server.base() + "/doc/notapicture.png", "https://play.google.com/store/apps/details?id=com.x.two"},
       {server.base() + "/missing.png", "javascript:alert(1)"}});
  Object& other = world.CreateObject("Other");
  other.AddComponent<ui::Canvas>().sortingOrder = 5;
  Object& tpl = Template();
  auto& facade = Make([&](QuilloSdk& f) {
    f.QuilloCrossPromo = &tpl;
    f.adSequences = {{0, {Q}, V, E, false, true}};
  });
  Behave("video", Fill::Fill);
  ASSERT_TRUE(facade.crossPromo);
  CrossPromo& promo = *facade.crossPromo;
  EXPECT_TRUE(promo.GetObject().IsChildOf(facade.GetObject()));
  logs.Clear();
  promo.showQuilloAds();  // nothing downloaded yet: silent
  EXPECT_TRUE(logs.Lines().empty());
  Frames(1);
  Wait(promo);
  RunFor(1.0);
  EXPECT_GT(promo.thisCanv->sortingOrder, 5);
  EXPECT_EQ(facade.crossPromo->txtTitle->text, "Game 1");
  facade.ShowSequence(0);
  EXPECT_TRUE(promo.IsShown());
  EXPECT_TRUE(promo.thisCanv->enabled());
  EXPECT_EQ(promo.GetComponent<ui::CanvasGroup>()->alpha, 1.0f);
  // TakeShown looks at the provider's overlay, so the video would be listed here had the failover
  // shown it; the cross-promotion itself is left alone.
  EXPECT_EQ(TakeShown(), "-") << "no failover after a shown cross-promotion";
  promo.goPromoGame();
  EXPECT_EQ(os::OpenedUrls(),
            (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.x.one"}));
  EXPECT_FALSE(promo.IsShown());
  Wait(promo);
  // Game 2's picture is not a picture: nothing shows, the video takes its place.
  logs.Clear();
  facade.ShowSequence(0);
  EXPECT_FALSE(promo.IsShown());
  EXPECT_EQ(logs.Count("no ads available"), 1);
  EXPECT_EQ(logs.Count("fail over result True"), 1);
  EXPECT_EQ(TakeShown(), "V");
  // Game 3: a 404 picture and a link that is no web address: closing still works, nothing opens.
  promo.closePromoGame();
  Wait(promo);
  // The link is kept exactly as the list gives it. It is turned down at the moment of opening, as
  // the empty OpenedUrls below shows.
  EXPECT_EQ(promo.link, "javascript:alert(1)");
  promo.showQuilloAds();
  EXPECT_FALSE(promo.IsShown());
  os::ClearOpenedUrls();
  promo.goPromoGame();
  EXPECT_TRUE(os::OpenedUrls().empty());
  EXPECT_FALSE(promo.thisCanv->enabled());
}

// The expected order depends on where the script's canvas stands among the others, not just on the
// highest order. Both numbers fit a walk in creation order that goes one above a canvas at or
// above the order reached so far, its own included. With 5, own, 4 that gives 6, then 7, and 4
// changes nothing. With own, 5, 4 it gives 1, then 6, and 4 again changes nothing.
TEST_F(CrossPromoTest, RaisesItsCanvasAboveEveryOther) {
  struct Case {
    std::vector<int> before, after;  // orders of the other canvases, before and after its own
    int expected;
  };
  for (const Case& c : std::vector<Case>{{{5}, {4}, 7}, {{}, {5, 4}, 6}}) {
    // Clears what the previous case left: the canvases from its after list are not kept in made,
    // and their orders would otherwise count in this case too.
    world.UnloadScenes();
    std::vector<Object*> made;
    for (int order : c.before) {
      made.push_back(&world.CreateObject("C"));
      made.back()->AddComponent<ui::Canvas>().sortingOrder = order;
    }
    Object& root = world.CreateObject("Root");
    root.AddComponent<ui::Canvas>();
    Object& promo = world.CreateObject("Promo", &root);
    promo.AddComponent<ui::CanvasGroup>();
    world.CreateObject("_t8t_title", &promo).AddComponent<ui::Text>();
    world.CreateObject("_promo512", &promo).AddComponent<ui::RawImage>();
    for (int order : c.after) world.CreateObject("C").AddComponent<ui::Canvas>().sortingOrder = order;
    promo.AddComponent<CrossPromo>();
    Frames(1);
    EXPECT_EQ(root.GetComponent<ui::Canvas>()->sortingOrder, c.expected);
    for (Object* o : made) world.Destroy(o);
    world.Destroy(&root);
    Frames(1);
  }
}

}  // namespace
}  // namespace bw::game
