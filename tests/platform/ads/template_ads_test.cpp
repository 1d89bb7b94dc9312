// Custom native template ads of the offline provider: which template each unit serves and how
// its loads end, the drawn and fetched pictures, clicks and impressions, and loaders or ads
// that go before their load ends or outlive their World.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ads/ads.h"
#include "platform/net/net.h"
#include "platform/os/os.h"
#include "platform/render/render.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace bw::ads {
namespace {

// Loads custom template ads through the offline provider and records each outcome as one line of
// text in events. Load builds the loader, attaches the handlers and starts the request; the caller
// must keep the loader, since destroying it drops the load. Drawn pictures need only game time,
// but fetched ones come from a local HTTP server, so AwaitEvent also lets real time pass. The
// delivered ad is shared, and can therefore outlive both its loader and its World.
class TemplateAdsTest : public test::WorldTest {
 protected:
  // The list of opened addresses is not tied to a World, so it is cleared before and after each
  // test to keep tests apart.
  TemplateAdsTest() { os::ResetForTests(); }
  ~TemplateAdsTest() override { os::ResetForTests(); }
  AdsService& sdk() { return AdsService::Of(world); }
  // A loader for `unit` accepting `templates`, whose events are written to `events`.
  std::unique_ptr<AdLoader> Load(const std::string& unit, std::vector<std::string> templates) {
    AdLoader::Builder b(unit);
    // The order counts: a unit with no template of its own serves the first one accepted.
    for (auto& t : templates) b.ForCustomNativeAd(t);
    auto loader = b.Build();
    loader->OnCustomNativeTemplateAdLoaded.Add([this](const Sender&, const CustomNativeEventArgs& a) {
      ad = a.nativeAd;
      events.push_back("loaded " + ad->GetCustomTemplateId());
    });
    loader->OnAdFailedToLoad.Add([this](const Sender&, const AdFailedToLoadEventArgs& a) {
      events.push_back("failed: " + a.Message);
    });
    loader->LoadAd(AdRequest::Builder().Build());
    return loader;
  }
  // Frames until an event arrives (fetched pictures come from a real server).
  void AwaitEvent() {
    // Frames alone could run through before the server has answered. The sleep makes 3000 rounds
    // last at least 3 s of real time, which bounds the wait.
    for (int i = 0; i < 3000 && events.empty(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failed ASSERT leaves only this helper, so callers check the events again before they index
    // them.
    ASSERT_FALSE(events.empty());
  }
  std::vector<std::string> events;
  std::shared_ptr<CustomNativeTemplateAd> ad;
};

TEST_F(TemplateAdsTest, EachUnitServesItsTemplateOrFailsByItsBehaviour) {
  struct Case {
    std::string setting;  // for the unit "u"
    std::vector<std::string> accepted;
    // The first list holds the events of the first second, the second those of the 30 s that
    // follow.
    std::vector<std::string> after1s, after40s;
  };
  // A template named in the setting is served even when the loader did not ask for it, as 10063170
  // and 777 show. For a failing unit the named template makes no difference.
  const std::vector<Case> cases = {
      {"u=fill", {"10085730", "10063170"}, {"loaded 10085730"}, {}},
      {"u=fill:10063170", {"10085730"}, {"loaded 10063170"}, {}},
      {"u=fill:777", {"10085730"}, {"loaded 777"}, {}},
      {"u=nofill", {"10085730"}, {"failed: No fill"}, {}},
      {"u=fail:10063170", {"10085730"}, {"failed: Internal error"}, {}},
      {"u=slow", {"10085730"}, {}, {"loaded 10085730"}},
      {"u=fill", {}, {"failed: No fill"}, {}},  // a loader that accepts no template
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    events.clear();
    // Cleared so that a case ending in failure is not judged by the ad of the case before it.
    ad.reset();
    ASSERT_EQ(sdk().Configure(c.setting), std::nullopt);
    auto loader = Load("u", c.accepted);
    EXPECT_TRUE(events.empty()) << "never inside the call";
    RunFor(1.0);
    EXPECT_EQ(events, c.after1s);
    events.clear();
    RunFor(30.0);
    EXPECT_EQ(events, c.after40s);
    // Failed loads deliver no ad, so there are no assets to look at.
    if (!ad) continue;
    EXPECT_EQ(ad->GetAvailableAssetNames(),
              (std::vector<std::string>{"Headline", "MainImage", "Image2", "Calltoaction"}));
    EXPECT_EQ(ad->GetText("Headline"), "Beachworks test ad");
    EXPECT_EQ(ad->GetText("MainImage"), "") << "a picture is not a text";
    EXPECT_EQ(ad->GetTexture2D("Headline"), "") << "a text is not a picture";
    for (const char* picture : {"MainImage", "Image2"}) {
      render::Texture* t = render::TextureLibrary::Of(world).Find(ad->GetTexture2D(picture));
      ASSERT_NE(t, nullptr) << picture;
      EXPECT_EQ(t->source, render::Texture::Source::Pixels);
      ASSERT_NE(t->pixels, nullptr);
      // Four bytes a pixel. The cast comes first so that the whole product is computed in size_t.
      EXPECT_EQ(t->pixels->size(), size_t(t->width) * t->height * 4);
    }
    EXPECT_NE(ad->GetTexture2D("MainImage"), ad->GetTexture2D("Image2"));
  }
  EXPECT_EQ(sdk().Configure("fill:12a"), "\"12a\" is not a template id (digits)");
  EXPECT_EQ(sdk().Configure("a=fill:,nofill"), "\"\" is not a template id (digits)");
  // Unit "a" says how to end but names no template, so the template comes from the entry for all
  // other units.
  ASSERT_EQ(sdk().Configure("a=fill,fill:10063170"), std::nullopt);
  EXPECT_EQ(sdk().ServedTemplateOf("a"), "10063170") << "a unit with no template of its own takes the rest's";
}

TEST_F(TemplateAdsTest, ClicksAndImpressionsAreReportedAndOnlyWebPagesOpen) {
  // Works on a copy: the changed address counts only once the content is set again.
  TemplateAdContent hostile = sdk().TemplateContentOf("666");
  hostile.clickUrl = "javascript:alert(1)";
  sdk().SetTemplateContent("666", hostile);
  for (const char* id : {"10085730", "666"}) {
    // The loader below accepts only 10085730, yet in the second pass it receives 666, because the
    // unit's own template wins.
    sdk().SetServedTemplate("u", id);
    auto loader = Load("u", {"10085730"});
    RunFor(1.0);
    ASSERT_NE(ad, nullptr);
    ad->RecordImpression();
    ad->PerformClick("MainImage");
    ad->PerformClick("NoSuchAsset");  // nothing
  }
  // The click on 666 is reported although its address is refused, and the click on an unknown
  // asset leaves no entry at all.
  EXPECT_EQ(sdk().TemplateReports(), (std::vector<TemplateReport>{{"10085730", "impression"},
                                                                  {"10085730", "click MainImage"},
                                                                  {"666", "impression"},
                                                                  {"666", "click MainImage"}}));
  EXPECT_EQ(os::OpenedUrls(), (std::vector<std::string>{"https://example.com/test-ad?template=10085730"}));
  EXPECT_EQ(logs.Count("OpenURL refused \"javascript:alert(1)\""), 1);
}

TEST_F(TemplateAdsTest, PicturesNamedByTheAdComeOnlyThroughTheCappedDownload) {
  test::HttpServer server;
  // Width and height differ, so a picture with its sides swapped would be noticed.
  server.Serve("ad.png", test::MakePng(4, 3), "image/png");
  // The declared type says PNG but the body is text, so the picture must be judged by its bytes.
  server.Serve("page.png", "<html>no</html>", "image/png");
  struct Case {
    std::string address;
    std::string event;  // the start of the one event
  };
  const std::vector<Case> cases = {
      {server.base() + "/doc/ad.png", "loaded 10085730"},
      {server.base() + "/huge-picture",
       "failed: picture Image2: " + server.base() + "/huge-picture: body larger than 4 MiB"},
      {server.base() + "/doc/page.png",
       "failed: picture Image2: " + server.base() + "/doc/page.png: not a picture"},
      {server.base() + "/missing", "failed: picture Image2: " + server.base() + "/missing: HTTP status 404"},
      {"ftp://example.com/x.png",
       "failed: picture Image2: ftp://example.com/x.png: refused: only http, https and file://"},
      {"file:///etc/passwd", "failed: picture Image2: file:///etc/passwd: refused: file://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    TemplateAdContent content = sdk().TemplateContentOf("10085730");
    // Index 2 follows the asset order Headline, MainImage, Image2, Calltoaction.
    content.assets[2].value = c.address;  // "Image2"
    sdk().SetTemplateContent("10085730", content);
    events.clear();
    ad.reset();
    auto loader = Load("u", {"10085730"});
    // Passes the default 0.5 s load time, so that the fetch has begun. AwaitEvent then waits for
    // its answer.
    RunFor(0.6);
    AwaitEvent();
    ASSERT_EQ(events.size(), 1u);
    // Only the start is compared, as some messages go on with details that the table leaves out.
    EXPECT_EQ(events[0].substr(0, c.event.size()), c.event);
    if (!ad) continue;
    render::Texture* t = render::TextureLibrary::Of(world).Find(ad->GetTexture2D("Image2"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->height, 3);
  }
}

TEST_F(TemplateAdsTest, ALoaderOrAdThatGoesEarlyDropsEverything) {
  test::HttpServer server;
  // Destroyed while its load is pending, and while its picture is still on the way.
  for (const std::string& picture : {std::string(), server.base() + "/slow"}) {
    TemplateAdContent content = sdk().TemplateContentOf("10085730");
    content.assets[1].value = picture;
    sdk().SetTemplateContent("10085730", content);
    auto loader = Load("u", {"10085730"});
    // At 0.2 s the unit has not filled yet, so no ad exists. At 0.6 s it has, and one ad is
    // waiting for its slow picture.
    RunFor(picture.empty() ? 0.2 : 0.6);
    EXPECT_EQ(sdk().LiveTemplateAds(), picture.empty() ? 0 : 1);
    loader.reset();
    // The undelivered ad was held by its loader alone and goes with it.
    EXPECT_EQ(sdk().LiveTemplateAds(), 0);
    EXPECT_EQ(sdk().LiveCount(Format::CustomTemplateLoader), 0);
    // Leaves time for a late result to arrive, which would show up in events.
    RunFor(2.0);
  }
  EXPECT_TRUE(events.empty());

  // A second load gives up the first; an ad kept beyond its World does nothing.
  std::shared_ptr<CustomNativeTemplateAd> kept;
  {
    World other;
    AdLoader* raw = nullptr;
    auto loader = AdLoader::Builder("u").ForCustomNativeAd("1").Build();
    raw = loader.get();
    int loaded = 0;
    loader->OnCustomNativeTemplateAdLoaded.Add([&](const Sender&, const CustomNativeEventArgs& a) {
      kept = a.nativeAd;
      ++loaded;
    });
    raw->LoadAd(AdRequest::Builder().Build());
    // The second request replaces the first. If both were completed, loaded would be 2 after the
    // 60 frames, which are twice the default load time.
    raw->LoadAd(AdRequest::Builder().Build());
    for (int i = 0; i < 60; ++i) other.Step(1.0 / 60);
    EXPECT_EQ(loaded, 1);
  }
  ASSERT_NE(kept, nullptr);
  // The loader and its World are gone by now, and only kept holds the ad. The click must open
  // nothing, and letting go of the ad afterwards must work as well.
  kept->PerformClick("MainImage");
  kept->RecordImpression();
  EXPECT_TRUE(os::OpenedUrls().empty());
  kept.reset();
}

}  // namespace
}  // namespace bw::ads
