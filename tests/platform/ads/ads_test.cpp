// The offline provider: loads by ad-unit behaviour on real time, the drawn test ads, and ad
// objects that outlive their World.
#include <gtest/gtest.h>

#include "platform/ads/ads.h"
#include "platform/ui/ui.h"
#include "support/world_fixture.h"

namespace bw::ads {
namespace {

// Runs ads against the offline provider of the test's world: each unit is given a way to end, an
// ad is requested, and stepping time brings its events. Handlers are added before LoadAd, so no
// outcome can be missed. Shown ads are real objects in the world, found by name and closed by a
// simulated click. The last test uses a World of its own, to destroy it before the banner.
class AdsTest : public test::WorldTest {
 protected:
  AdsService& sdk() { return AdsService::Of(world); }
};

TEST_F(AdsTest, EachUnitLoadsByItsBehaviour) {
  sdk().SetBehaviour("nofill", {Fill::NoFill, 0.2, 0});
  sdk().SetBehaviour("fail", {Fill::Fail, 0.2, 0});
  // The third value delays a slow unit further: it is still loading at 1.0 s and has loaded by 3.5
  // s.
  sdk().SetBehaviour("slow", {Fill::Slow, 0.2, 3.0});
  std::vector<std::string> events;
  // Declared after events, so the ads are destroyed first and their handlers never refer to a list
  // that is gone.
  std::vector<std::unique_ptr<InterstitialAd>> ads;
  for (const char* unit : {"fill", "nofill", "fail", "slow"}) {
    auto ad = std::make_unique<InterstitialAd>(unit);
    // The unit is captured by value because the loop variable changes with each pass, while the
    // handler runs later.
    ad->OnAdLoaded.Add([&events, unit](const Sender&, const EventArgs&) {
      events.push_back(std::string(unit) + " loaded");
    });
    ad->OnAdFailedToLoad.Add([&events, unit](const Sender&, const AdFailedToLoadEventArgs& a) {
      events.push_back(std::string(unit) + " failed: " + a.Message);
    });
    ad->LoadAd(AdRequest::Builder().Build());
    EXPECT_TRUE(ad->IsLoading());
    // Moving the pointer leaves the ad at its address, so the load in progress is not disturbed.
    ads.push_back(std::move(ad));
  }
  RunFor(1.0);
  // The default behaviour fills after 0.5 s, the others end after their 0.2 s.
  EXPECT_EQ(events, (std::vector<std::string>{"nofill failed: No fill", "fail failed: Internal error",
                                              "fill loaded"}));
  EXPECT_TRUE(ads[0]->IsLoaded());
  EXPECT_TRUE(ads[3]->IsLoading());
  RunFor(2.5);
  EXPECT_EQ(events.back(), "slow loaded");
  // Counts ad objects that exist, whatever became of their loads, so the two failed ones are
  // included.
  EXPECT_EQ(sdk().LiveCount(Format::Interstitial), 4);
  ads.clear();
  EXPECT_EQ(sdk().LiveCount(Format::Interstitial), 0);
  EXPECT_EQ(ParseFill("nofill"), Fill::NoFill);
  EXPECT_EQ(ParseFill("sometimes"), std::nullopt);
}

TEST_F(AdsTest, ShownAdsAreDrawnInFrontAndATapClosesAFullScreenOne) {
  world.Service<ui::UiSystem>().SetScreenSize(800, 600);
  InterstitialAd ad("unit");
  bool closed = false;
  ad.OnAdClosed.Add([&](const Sender&, const EventArgs&) { closed = true; });
  ad.LoadAd(AdRequest::Builder().Build());
  RunFor(1.0);
  ad.Show();
  EXPECT_TRUE(ad.IsShowing());
  EXPECT_FALSE(ad.IsLoaded()) << "an interstitial is shown once";
  // Show takes effect at once in the ad's state; the frame lets the overlay be set up before it is
  // searched and clicked.
  Frames(1);
  auto* canvas = sdk().Overlay()->GetComponent<ui::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_GE(canvas->sortingOrder, 30000);
  Object* drawn = world.Find("Test ad unit");
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(world.Service<ui::UiSystem>().Click(*drawn));
  Frames(1);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(ad.IsShowing());
}

TEST_F(AdsTest, AReplacedFullScreenAdStaysOnScreenUntilClosed) {
  auto ad = std::make_unique<InterstitialAd>("unit");
  ad->LoadAd(AdRequest::Builder().Build());
  RunFor(1.0);
  ad->Show();
  Frames(1);
  ad.reset();  // the wrapper's re-request after a show destroys the object
  Frames(1);
  Object* drawn = world.Find("Test ad unit");
  // The drawing outlives its ad object: the user still has to close it, and only the click below
  // removes it.
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(drawn->activeInHierarchy());
  world.Service<ui::UiSystem>().Click(*drawn);
  Frames(2);
  EXPECT_EQ(world.Find("Test ad unit"), nullptr);
}

TEST_F(AdsTest, TheSettingTellsUnitsHowToEnd) {
  // Entries are separated by commas, and one without a unit name applies to the units not named.
  // So "other" fails, while nullopt means that the setting was accepted.
  EXPECT_EQ(sdk().Configure("a=nofill,b=slow,fail"), std::nullopt);
  EXPECT_EQ(sdk().BehaviourOf("a").fill, Fill::NoFill);
  EXPECT_EQ(sdk().BehaviourOf("b").fill, Fill::Slow);
  EXPECT_EQ(sdk().BehaviourOf("other").fill, Fill::Fail);
  EXPECT_EQ(sdk().Configure("a=sometimes"), "\"sometimes\" is not one of fill, nofill, fail, slow");
  EXPECT_EQ(sdk().Configure("=fill"), "an ad unit is missing before \"=\"");
  EXPECT_EQ(sdk().Configure(""), "\"\" is not one of fill, nofill, fail, slow");
  EXPECT_EQ(sdk().BehaviourOf("a").fill, Fill::NoFill) << "a refused setting changes nothing";
}

TEST(AdsLifetime, AdObjectsMayOutliveTheirWorld) {
  std::unique_ptr<BannerView> banner;
  {
    World world;
    banner = std::make_unique<BannerView>("unit", AdSize::Banner, AdPosition::Top);
    banner->LoadAd(AdRequest::Builder().Build());
    // One frame is far shorter than the default 0.5 s load, so the World goes while the banner is
    // still waiting for its result.
    world.Step(1.0 / 60);
  }
  // There is no value to check: showing and destroying the banner without its World must simply
  // not crash.
  banner->Show();
  banner.reset();
}

}  // namespace
}  // namespace bw::ads
