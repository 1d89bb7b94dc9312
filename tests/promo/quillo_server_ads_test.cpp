// The ad-settings reader in a running World, against a real HTTP server and the shipped documents.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/net.h"
#include "platform/os/os.h"
#include "promo/PromoDocuments.h"
#include "promo/QuilloServerAds.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

// Gives each test its own server and World, and clears the process-wide state of the os layer and
// the reader before and after, so no platform, identifier or reader carries over.
class QuilloServerAdsTest : public test::WorldTest {
 protected:
  QuilloServerAdsTest() {
    os::ResetForTests();
    QuilloServerAds::ResetForTests();
    os::SetApplicationIdentifier("com.x.game");
    net::Limits limits;
    // The reader gets 300 ms in all, well below the 1.5 s for which the server's "/stall" holds a
    // response open, so the time-out comes first.
    limits.totalTimeoutMs = 300;
    net::NetService::Of(world).SetLimits(limits);
  }
  // This body runs before the server member and the base class are torn down, so the reader is
  // reset while the World still exists.
  ~QuilloServerAdsTest() override {
    QuilloServerAds::ResetForTests();
    os::ResetForTests();
  }
  // The reader under `base`, with its configured start value; frames until its routine ends.
  QuilloServerAds& Run(const std::string& base, bool configured = true) {
    // The base address comes first, because a newly constructed reader already carries document
    // addresses under it.
    os::SetServerBaseAddress(base);
    auto& reader = world.CreateObject("QuilloServerAds").AddComponent<QuilloServerAds>();
    reader.adsEnabling = configured;
    // Transfers take wall-clock time, so the limit is on steady_clock; a reader that never ends
    // fails the check below instead of hanging the run.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (!reader.finished() && std::chrono::steady_clock::now() < guard);
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_TRUE(reader.finished());
    return reader;
  }
  int ErrorLines() const { return logs.Count("Quillo icon ERROR: "); }
  test::HttpServer server;
};

// The first entry's bundleId, com.x.game.free, begins with the running identifier com.x.game, so a
// prefix match would give true. Only a whole match reaches entry 2 and its false, which also
// differs from the configured true.
TEST_F(QuilloServerAdsTest, TheRunningGamesEntrySetsAdsEnabling) {
  server.Serve("quillostudioads/qs_ios_ads_settings.xml",
               "<games><count id=\"2\"/><game "
               "id=\"1\"><bundleId>com.x.game.free</bundleId><adsEnabled>true</adsEnabled></game>"
               "<game id=\"2\"><bundleId>com.x.game</bundleId><adsEnabled>false</adsEnabled></game></games>");
  auto& reader = Run(server.base() + "/doc");
  EXPECT_FALSE(reader.adsEnabling);
  EXPECT_EQ(reader.adsValue, "false");
  EXPECT_EQ(reader.countAds, 2);
  EXPECT_EQ(ErrorLines(), 0);
  EXPECT_EQ(server.Hits("quillostudioads/qs_ios_ads_settings.xml"), 1);
  EXPECT_EQ(logs.Count("Bundle Identifier matched"), 1);
}

TEST_F(QuilloServerAdsTest, FailedDownloadsLeaveTheConfiguredValueWithOneLine) {
  // 300 KiB is over the 256 KiB limit. The name starts with "big/" because the base below is
  // /doc/big and the reader's own path follows it.
  server.Serve("big/quillostudioads/qs_ios_ads_settings.xml", std::string(300 * 1024, ' '));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {server.base() + "/doc/none", "HTTP status 404"},
      {server.base() + "/doc/big", "body larger than 256 KiB"},
      {"http://127.0.0.1:1", "127.0.0.1"},  // nothing listens there
  };
  for (const auto& [base, reason] : cases) {
    // Both start values are tried, because a reader falling back to a fixed true or false would
    // pass with one of them.
    for (bool configured : {true, false}) {
      logs.Clear();
      QuilloServerAds::ResetForTests();
      auto& reader = Run(base, configured);
      EXPECT_EQ(reader.adsEnabling, configured) << base;
      EXPECT_EQ(logs.Lines().size(), 1u) << base;
      // Fatal, because the checks after it index the first line.
      ASSERT_EQ(ErrorLines(), 1) << base;
      EXPECT_EQ(logs.Lines()[0].rfind(
                    "Quillo icon ERROR: " + base + "/quillostudioads/qs_ios_ads_settings.xml: ", 0),
                0u)
          << logs.Lines()[0];
      EXPECT_NE(logs.Lines()[0].find(reason), std::string::npos) << logs.Lines()[0];
      world.Destroy(&reader.GetObject());
      Frames(1);
    }
  }
}

TEST_F(QuilloServerAdsTest, AStallingServerEndsAtTheTimeOut) {
  // The server's "/stall" sends a few bytes and then nothing; the reader keeps its state.
  os::SetServerBaseAddress(server.base());
  // Built by hand instead of through Run, since the address has to be replaced after the component
  // exists and before its first frame.
  auto& reader = world.CreateObject("QuilloServerAds").AddComponent<QuilloServerAds>();
  reader.crossPromoXMLUrlWeb = server.base() + "/stall";
  reader.adsEnabling = false;
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!reader.finished() && std::chrono::steady_clock::now() < guard) Frames(1);
  EXPECT_FALSE(reader.adsEnabling);
  ASSERT_EQ(logs.Lines().size(), 1u);
  EXPECT_NE(logs.Lines()[0].find("Quillo icon ERROR: " + server.base() + "/stall: "), std::string::npos);
  EXPECT_NE(logs.Lines()[0].find("timed out"), std::string::npos) << logs.Lines()[0];
}

// Entry 1 is well formed but belongs to another game; entry 2 has an id that is no number. The
// start value is false because the log announces a default of true for a game not found, so ending
// on false shows that this default did not stick.
TEST_F(QuilloServerAdsTest, AMalformedEntryAnywhereKeepsTheConfiguredValue) {
  server.Serve("quillostudioads/qs_ios_ads_settings.xml",
               "<games><game id=\"1\"><bundleId>com.other</bundleId></game><game id=\"two\"/></games>");
  auto& reader = Run(server.base() + "/doc", false);
  EXPECT_FALSE(reader.adsEnabling);
  // The reader's own lines as they came, then one line naming the document and the place.
  EXPECT_EQ(logs.Lines(),
            (std::vector<std::string>{
                "id : 1", "finding next game id", "game not found so enablind default ads true", "id : 2",
                "Quillo icon ERROR: " + server.base() +
                    "/doc/quillostudioads/qs_ios_ads_settings.xml: games/game[2]: id \"two\" is not a "
                    "16-bit integer"}));
}

TEST_F(QuilloServerAdsTest, OneReaderPerRunAndOneDocumentPathOnEveryPlatform) {
  for (const char* platform : {"Android", "IPhonePlayer", "LinuxPlayer"}) {
    os::SetPlatform(platform);
    os::SetServerBaseAddress("https://server.example");
    QuilloServerAds reader;
    EXPECT_EQ(promo::AddressForPlatform(reader.crossPromoXMLUrlIOS, reader.crossPromoXMLUrlWeb,
                                        reader.crossPromoXMLUrlAndroid),
              "https://server.example/quillostudioads/qs_ios_ads_settings.xml")
        << platform;
  }
  EXPECT_EQ(promo::kInterstitialListPath, "/quillostudioads/qs_android_interstitial.xml");
  EXPECT_EQ(promo::kIconListPath, "/ninefoldads/nf_android_icon.xml");

  os::SetPlatform("LinuxPlayer");
  server.Serve("quillostudioads/qs_ios_ads_settings.xml", "<games/>");
  auto& first = Run(server.base() + "/doc");
  // Held through a Ref, since the copy is destroyed during the frames below and a plain reference
  // would dangle; the Ref then reads null.
  Ref<QuilloServerAds> second = &world.CreateObject("Later scene copy").AddComponent<QuilloServerAds>();
  Frames(3);
  EXPECT_EQ(QuilloServerAds::Instance(), &first);
  EXPECT_EQ(first.GetObject().parent(), nullptr);
  EXPECT_EQ(second.Get(), nullptr) << "a later copy destroys itself";
  // Still one request: the later copy went away without a download of its own.
  EXPECT_EQ(server.Hits("quillostudioads/qs_ios_ads_settings.xml"), 1);
}

TEST_F(QuilloServerAdsTest, ShippedDocumentsReadOfflineThroughFileAddresses) {
  const std::string content = std::string(BW_SOURCE_DIR) + "/content";
  net::NetService::Of(world).SetFileRoot(content);
  os::SetApplicationIdentifier("com.beachworks.game");
  auto& reader = Run("file://" + content + "/promo", false);
  EXPECT_TRUE(reader.adsEnabling);
  EXPECT_EQ(ErrorLines(), 0);
  // The matched line tells the shipped entry apart from the default of true for a game that is not
  // found.
  EXPECT_EQ(logs.Count("Bundle Identifier matched"), 1);
}

}  // namespace
}  // namespace bw::game

namespace bw::game {
namespace {

// A promotion picture is fetched only through the capped picture download; anything else is
// one refusal line.
TEST_F(QuilloServerAdsTest, PromotionPicturesOnlyThroughTheCappedDownload) {
  const std::string content = std::string(BW_SOURCE_DIR) + "/content";
  net::NetService::Of(world).SetFileRoot(content);
  // Relative thumbs are resolved against this address. In "../../../../etc/passwd" two steps up
  // reach content and the other two leave it, whereas "../pictures/harbour.png" lands in
  // content/promo/pictures.
  const std::string list = "file://" + content + "/promo/quillostudioads/qs_android_interstitial.xml";
  for (const std::string thumb :
       {"javascript:alert(1)", "file:///etc/passwd", "../../../../etc/passwd", "ftp://h/p.png"}) {
    logs.Clear();
    auto d = promo::DownloadThumb(thumb, list, "Quillo Interstitial ERROR: ");
    // No frame has run yet, so the refusal has to come from the call itself.
    EXPECT_TRUE(d->refused()) << thumb;
    ASSERT_EQ(logs.Lines().size(), 1u) << thumb;
    EXPECT_EQ(logs.Lines()[0].rfind("Quillo Interstitial ERROR: ", 0), 0u);
  }
  logs.Clear();
  auto shipped = promo::DownloadThumb("../pictures/harbour.png", list, "Quillo Interstitial ERROR: ");
  Frames(1);
  ASSERT_TRUE(shipped->isDone());
  ASSERT_NE(shipped->picture(), nullptr) << shipped->error();
  EXPECT_EQ(shipped->progress(), 1.0f);
  EXPECT_TRUE(logs.Lines().empty());
  // The 5 MiB body is no PNG either, so the size message expected below shows that the 4 MiB cap
  // ended the download and not a decoding failure.
  server.Serve("big.png", std::string(5 * 1024 * 1024, 'x'), "image/png");
  auto big = promo::DownloadThumb(server.base() + "/doc/big.png", list, "Quillo Interstitial ERROR: ");
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!big->isDone() && std::chrono::steady_clock::now() < guard) Frames(1);
  EXPECT_NE(big->error().find("body larger than 4 MiB"), std::string::npos) << big->error();
  EXPECT_EQ(big->picture(), nullptr);
}

}  // namespace
}  // namespace bw::game
