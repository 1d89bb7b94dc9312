// The custom native ad script against the offline provider: each template served, failed
// loads, the click and the impression, and a script destroyed or started again.
#include <gtest/gtest.h>

#include "platform/ads/ads.h"
#include "platform/os/os.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"
#include "promo/AdMobNativeAdvance.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

constexpr const char* kUnit = AdMobNativeAdvance::AdUnitId;

class NativeAdvanceTest : public test::WorldTest {
 protected:
  NativeAdvanceTest() {
    os::ResetForTests();
    world.Service<ui::UiSystem>().SetScreenSize(800, 600);
  }
  ~NativeAdvanceTest() override { os::ResetForTests(); }
  ads::AdsService& sdk() { return ads::AdsService::Of(world); }
  // The front-end object as the main menu has it: a canvas group on the script's object, the
  // picture a child with a button bound to AdClicked.
  AdMobNativeAdvance& Make() {
    Object& o = world.CreateObject("NativeAd");
    o.AddComponent<ui::Canvas>();
    o.AddComponent<ui::RectLayout>().sizeDelta = {320, 180};
    o.AddComponent<ui::CanvasGroup>();
    auto& script = o.AddComponent<AdMobNativeAdvance>();
    Object& picture = world.CreateObject("imgMain", &o);
    picture.AddComponent<ui::RectLayout>().sizeDelta = {320, 180};
    auto& image = picture.AddComponent<ui::RawImage>();
    image.texture = "previous";
    picture.AddComponent<ui::Button>().AddListener([&script] { script.AdClicked(); });
    script.imgMain = &image;
    return script;
  }
  std::vector<std::string> Lines() const { return logs.Lines(); }
};

std::vector<std::string> Shown(const std::string& id, const std::vector<std::string>& tail) {
  std::vector<std::string> lines = {"Ad ID : ca-app-pub-3940256099942544/2247696110",
                                    "temlate id : " + id,
                                    "available assets name : Headline",
                                    "available assets name : MainImage",
                                    "available assets name : Image2",
                                    "available assets name : Calltoaction"};
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

TEST_F(NativeAdvanceTest, EachTemplateAndEachFailureEndsAsThePlayerSeesIt) {
  struct Case {
    std::string setting;
    std::vector<std::string> lines;
    bool displayed;
  };
  const std::vector<Case> cases = {
      {"fill", Shown("10085730", {"template 2 displayed"}), true},
      {"fill:10063170", Shown("10063170", {"template 1 displayed"}), true},
      {"fill:10104090", Shown("10104090", {}), false},
      {"nofill",
       {"Ad ID : ca-app-pub-3940256099942544/2247696110",
        "Ad Loader fail event received with message: No fill"},
       false},
      {"fail",
       {"Ad ID : ca-app-pub-3940256099942544/2247696110",
        "Ad Loader fail event received with message: Internal error"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ASSERT_EQ(sdk().Configure(c.setting), std::nullopt);
    logs.Clear();
    AdMobNativeAdvance& script = Make();
    Frames(1);
    EXPECT_EQ(sdk().InitializeCalls().back(), "ca-app-pub-3940256099942544~3347511713");
    EXPECT_EQ(script.loader()->TemplateIds(), std::vector<std::string>{"10085730"});
    RunFor(1.0);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(script.IsDisplayed(), c.displayed);
    EXPECT_FALSE(script.adLoaded);
    // Shown: the picture is the ad's "Image2". Not shown: the image keeps its texture and the
    // hidden panel takes no taps, so a failed load leaves the screen usable.
    EXPECT_EQ(script.imgMain->texture,
              c.displayed ? script.customNativeTemplateAd->GetTexture2D("Image2") : "previous");
    if (script.customNativeTemplateAd) {
      EXPECT_EQ(script.headline, "Beachworks test ad");
    }
    auto* group = script.GetComponent<ui::CanvasGroup>();
    EXPECT_EQ(group->alpha, c.displayed ? 1.0f : 0.0f);
    EXPECT_EQ(group->blocksRaycasts, c.displayed);
    EXPECT_EQ(world.Service<ui::UiSystem>().Click(script.imgMain->GetObject()), c.displayed);
    Frames(1);
    world.Destroy(&script.GetObject());
    Frames(1);
  }
  // One impression per displayed ad, and a click only where the player could tap it.
  EXPECT_EQ(sdk().TemplateReports(), (std::vector<ads::TemplateReport>{{"10085730", "impression"},
                                                                       {"10085730", "click MainImage"},
                                                                       {"10063170", "impression"},
                                                                       {"10063170", "click MainImage"}}));
  EXPECT_EQ(sdk().LiveCount(ads::Format::CustomTemplateLoader), 0);
  EXPECT_EQ(sdk().LiveTemplateAds(), 0);
}

TEST_F(NativeAdvanceTest, AClickReportsTheClickOnlyAndOpensTheAdsPage) {
  AdMobNativeAdvance& script = Make();
  script.AdClicked();  // before any ad: nothing
  Frames(1);
  script.AdClicked();  // loading: nothing
  RunFor(1.0);
  logs.Clear();
  for (int i = 0; i < 2; ++i) script.AdClicked();
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{
                "OpenURL https://example.com/test-ad?template=10085730", "Clicking on native MainImage",
                "OpenURL https://example.com/test-ad?template=10085730", "Clicking on native MainImage"}));
  EXPECT_EQ(sdk().TemplateReports(), (std::vector<ads::TemplateReport>{{"10085730", "impression"},
                                                                       {"10085730", "click MainImage"},
                                                                       {"10085730", "click MainImage"}}));
  // The never-attached handler only writes its line.
  script.HandleCustomNativeAdClicked(*script.customNativeTemplateAd, "Headline");
  EXPECT_EQ(Lines().back(), "Native ad asset with name Headline was clicked.");
  // An ad page that is not a web page opens nothing.
  ads::TemplateAdContent content = sdk().TemplateContentOf("10085730");
  content.clickUrl = "intent://store#Intent;end";
  sdk().SetTemplateContent("10085730", content);
  AdMobNativeAdvance& again = Make();
  RunFor(1.0);
  os::ClearOpenedUrls();
  again.AdClicked();
  EXPECT_TRUE(os::OpenedUrls().empty());
  EXPECT_EQ(logs.Count("OpenURL refused \"intent://store#Intent;end\""), 1);
}

TEST_F(NativeAdvanceTest, AnAdWithoutItsPictureOrAScriptGoneEarlyShowsNothing) {
  // No picture "Image2": the empty frame is not shown and no impression is counted.
  ads::TemplateAdContent content = sdk().TemplateContentOf("10085730");
  const ads::TemplateAdContent whole = content;
  content.assets.erase(content.assets.begin() + 2);
  sdk().SetTemplateContent("10085730", content);
  AdMobNativeAdvance& script = Make();
  RunFor(1.0);
  EXPECT_EQ(Lines().back(), "Native ad not displayed: no picture asset Image2");
  EXPECT_FALSE(script.IsDisplayed());
  script.AdClicked();
  EXPECT_TRUE(sdk().TemplateReports().empty());
  world.Destroy(&script.GetObject());
  Frames(1);

  // Destroyed while its ad loads (the menu left at once), then the screen entered again.
  sdk().SetTemplateContent("10085730", whole);
  for (int round = 0; round < 3; ++round) {
    AdMobNativeAdvance& s = Make();
    Frames(2);
    world.Destroy(&s.GetObject());
    RunFor(1.0);
    EXPECT_EQ(sdk().LiveCount(ads::Format::CustomTemplateLoader), 0);
  }
  logs.Clear();
  AdMobNativeAdvance& last = Make();
  RunFor(1.0);
  EXPECT_TRUE(last.IsDisplayed());
  EXPECT_EQ(logs.Count("temlate id : "), 1) << "the dropped loads delivered nothing";
}

}  // namespace
}  // namespace bw::game
