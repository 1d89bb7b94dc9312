// The ad network wrapper against the offline provider: requests, shows, and the log line of
// every event per ad kind and outcome.
#include <gtest/gtest.h>

#include "platform/ads/ads.h"
#include "platform/os/os.h"
#include "promo/AdMob.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

using ads::Fill;

// The os state, such as the development-build switch, outlives a test, so it is reset on both
// sides; otherwise one test's setting would decide which units the next one requests.
class AdMobTest : public test::WorldTest {
 protected:
  AdMobTest() { os::ResetForTests(); }
  ~AdMobTest() override { os::ResetForTests(); }
  ads::AdsService& sdk() { return ads::AdsService::Of(world); }
  void Behave(const std::string& unit, Fill fill) { sdk().SetBehaviour(unit, {fill, 0.5, 5.0}); }
  AdMob adMob;
};

TEST_F(AdMobTest, ViewEventsAreLoggedPerOutcome) {
  struct Case {
    Fill fill;
    bool native;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {Fill::Fill, false, {"OnAdLoaded event received."}},
      {Fill::Fill, true, {"OnAdLoaded event received."}},
      {Fill::NoFill, false, {"Interstitial Failed to load: No fill"}},
      {Fill::Fail, true, {"Interstitial Failed to load: Internal error"}},
  };
  for (const auto& c : cases) {
    // The same adMob and log serve every case, so the lines of the previous one must go before the
    // exact comparison below.
    logs.Clear();
    Behave("unit", c.fill);
    if (c.native)
      adMob.RequestNativeExpressAdView("unit", ads::AdPosition::Center);
    else
      adMob.RequestBanner("unit", ads::AdSize::SmartBanner, ads::AdPosition::Bottom);
    EXPECT_TRUE(logs.Lines().empty()) << "events come later, never inside the request";
    RunFor(1.0);
    EXPECT_EQ(logs.Lines(), c.lines);
  }
  // The loop made two requests per format, and the last of each failed to load. The count of 1
  // therefore also shows that a view stays alive after a failed load.
  EXPECT_EQ(sdk().LiveCount(ads::Format::Banner), 1) << "a replaced banner is destroyed first";
  EXPECT_EQ(sdk().LiveCount(ads::Format::Native), 1);

  // A tap on the loaded banner: opening, leaving for the store, closed.
  Behave("unit", Fill::Fill);
  adMob.RequestBanner("unit", ads::AdSize::Banner, ads::AdPosition::Top);
  RunFor(1.0);
  EXPECT_TRUE(adMob.bannerView->IsVisible());
  EXPECT_EQ(adMob.bannerView->size(), ads::AdSize::Banner);
  logs.Clear();
  // No time runs between the tap and the check: all three events are logged inside Tapped().
  adMob.bannerView->Tapped();
  EXPECT_EQ(logs.Lines(), (std::vector<std::string>{"HandleAdOpened event received",
                                                    "HandleAdLeftApplication event received",
                                                    "HandleAdClosed event received"}));
  adMob.HideAdmobBanner();
  EXPECT_FALSE(adMob.bannerView->IsVisible());
  adMob.ShowAdmobBanner();
  EXPECT_TRUE(adMob.bannerView->IsVisible());
}

TEST_F(AdMobTest, HideNativeHidesANativeAdAsItArrives) {
  for (bool hide : {true, false}) {
    adMob.hideNative = hide;
    adMob.RequestNativeExpressAdView("native", ads::AdPosition::Bottom);
    // Asking to show while the ad is still loading does not override hideNative; the flag decides
    // once the ad arrives.
    adMob.ShowAdmobNative();
    RunFor(1.0);
    EXPECT_EQ(adMob.nativeExpressAdView->IsVisible(), !hide);
    EXPECT_EQ(adMob.nativeExpressAdView->size(), (ads::AdSize{280, 250}));
  }
  // adMob already holds a native view by now, so the case without one needs a new object.
  AdMob fresh;
  fresh.HideAdmobNative();  // before any request: nothing happens
}

TEST_F(AdMobTest, DevelopmentBuildsUseTheSampleUnits) {
  os::SetDevelopmentBuild(true);
  adMob.RequestBanner("mine", ads::AdSize::Banner, ads::AdPosition::Top);
  adMob.RequestNativeExpressAdView("mine", ads::AdPosition::Top);
  adMob.RequestInterstitial("mine");
  adMob.RequestHouseInterstitial("mine");
  adMob.RequestRewardBasedVideo("mine");
  EXPECT_EQ(sdk().LoadCount("mine"), 0);
  EXPECT_EQ(sdk().LoadCount("ca-app-pub-3940256099942544/6300978111"), 1);
  EXPECT_EQ(sdk().LoadCount("ca-app-pub-3940256099942544/2177258514"), 1);
  // Two loads, because the regular and the house interstitial share one sample unit.
  EXPECT_EQ(sdk().LoadCount("ca-app-pub-3940256099942544/1033173712"), 2);
  EXPECT_EQ(sdk().LoadCount("ca-app-pub-3940256099942544/5224354917"), 1);
  os::SetDevelopmentBuild(false);
  // The same AdMob object now passes its argument on, so the build kind is looked up at the
  // request rather than fixed at construction.
  adMob.RequestBanner("", ads::AdSize::Banner, ads::AdPosition::Top);  // passed on unchecked
  EXPECT_EQ(sdk().LoadCount(""), 1);
}

TEST_F(AdMobTest, AnInterstitialIsReplacedOnlyAfterAShowOrAFailedLoad) {
  adMob.RequestInterstitial("inter");
  EXPECT_FALSE(adMob.ShowInterstitial());  // still loading
  adMob.RequestInterstitial("inter");      // the call point's re-request keeps the pending load
  EXPECT_EQ(sdk().LoadCount("inter"), 1);
  RunFor(1.0);
  adMob.RequestInterstitial("inter");  // loaded and not shown: kept
  EXPECT_EQ(sdk().LoadCount("inter"), 1);
  EXPECT_TRUE(adMob.ShowInterstitial());
  EXPECT_TRUE(adMob.interstitial->IsShowing());
  adMob.RequestInterstitial("inter");  // shown: a new one loads
  EXPECT_EQ(sdk().LoadCount("inter"), 2);
  // The interstitial on display was never closed, yet the new request destroys it and leaves just
  // the one now loading. That one is not ready, so the next show returns false.
  EXPECT_EQ(sdk().LiveCount(ads::Format::Interstitial), 1);
  EXPECT_FALSE(adMob.ShowInterstitial());

  Behave("house", Fill::Fail);
  adMob.RequestHouseInterstitial("house");
  // This second also finishes the regular interstitial requested above, which is why it can be
  // shown at the end.
  RunFor(1.0);
  EXPECT_FALSE(adMob.ShowHouseInterstitial());
  adMob.RequestHouseInterstitial("house");  // failed: replaced
  EXPECT_EQ(sdk().LoadCount("house"), 2);
  EXPECT_EQ(sdk().LiveCount(ads::Format::Interstitial), 2) << "one regular and one house";
  RunFor(1.0);
  EXPECT_TRUE(adMob.ShowInterstitial()) << "the house unit's failure leaves the regular one alone";
  EXPECT_TRUE(logs.Lines().empty()) << "interstitial events are not observed";
}

TEST_F(AdMobTest, RewardedVideoHandlersAttachOnceAndLogEachEvent) {
  // Rewarded video is one shared instance, so handlers added at each request would pile up and log
  // an event several times. Three requests must give a single loaded line.
  for (int i = 0; i < 3; ++i) adMob.RequestRewardBasedVideo("video");
  EXPECT_EQ(adMob.rewardBasedVideo, &ads::RewardBasedVideoAd::Instance());
  RunFor(1.0);
  EXPECT_EQ(logs.Lines(), std::vector<std::string>{"HandleRewardBasedVideoLoaded event received"});
  logs.Clear();
  ASSERT_TRUE(adMob.rewardBasedVideo->IsLoaded());
  adMob.rewardBasedVideo->Show();
  adMob.rewardBasedVideo->Close();
  EXPECT_EQ(logs.Lines(),
            (std::vector<std::string>{"HandleRewardBasedVideoOpened event received",
                                      "HandleRewardBasedVideoStarted event received",
                                      "HandleRewardBasedVideoRewarded event received for 10 coins",
                                      "HandleRewardBasedVideoClosed event received"}));
  logs.Clear();
  Behave("video", Fill::NoFill);
  adMob.RequestRewardBasedVideo("video");
  RunFor(1.0);
  EXPECT_EQ(logs.Lines(), std::vector<std::string>{
                              "HandleRewardBasedVideoFailedToLoad event received with message: No fill"});
  logs.Clear();
  // Called directly to cover a fraction, since the show above paid 10 coins. Whole amounts print
  // without decimals, while 2.5 keeps its own.
  adMob.HandleRewardBasedVideoRewarded({}, {"gems", 2.5});
  EXPECT_EQ(logs.Lines(),
            std::vector<std::string>{"HandleRewardBasedVideoRewarded event received for 2.5 gems"});
}

TEST_F(AdMobTest, ASlowUnitLoadsLate) {
  Behave("slow", Fill::Slow);
  adMob.RequestInterstitial("slow");
  // 2 s must be too early and 6 s in total enough, while the ordinary units above are ready after
  // 1 s.
  RunFor(2.0);
  EXPECT_FALSE(adMob.ShowInterstitial());
  RunFor(4.0);
  EXPECT_TRUE(adMob.ShowInterstitial());
}

TEST_F(AdMobTest, TestDevicesAreTheSdksHashes) {
  for (const std::string* id : {&adMob.note5, &adMob.lgg2, &adMob.s6, &adMob.tab, &adMob.lgg3}) {
    // npos means that no character falls outside upper-case hex. An empty string would pass that
    // too, so the length is checked as well.
    EXPECT_EQ(id->find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(id->size(), 32u);
  }
  // lgg3b stays out of the loop because it has 33 characters and its letters are lower case.
  EXPECT_EQ(adMob.lgg3b.size(), 33u);
  EXPECT_EQ(adMob.lgg3b.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace bw::game
