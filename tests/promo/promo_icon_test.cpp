// The promotion icon against a real HTTP server: hidden until its picture arrives whole, the
// rotation over list sizes and failures, taps, and a list that promotes only the running game.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/net.h"
#include "platform/os/os.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "promo/PromoIcon2.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

// Runs PromoIcon2 against a local server: the list comes from kList below the doc path, the
// picture from an address in that list, and both must arrive before the icon shows itself. A tap
// opens the link, hides the icon and starts the next download. The rotation is shared by the
// icons, so a new one carries on where a destroyed one stopped. For that reason the fixture and
// the table loop reset it, and Settle runs frames between the steps.
constexpr const char* kList = "ninefoldads/nf_android_icon.xml";

class PromoIconTest : public test::WorldTest {
 protected:
  PromoIconTest() {
    os::ResetForTests();
    PromoIcon2::ResetForTests();
    os::SetApplicationIdentifier("com.beachworks.game");
    net::Limits limits;
    limits.totalTimeoutMs = 2000;
    net::NetService::Of(world).SetLimits(limits);
    os::SetServerBaseAddress(server.base() + "/doc");
    server.Serve("good.png", test::MakePng(2, 2), "image/png");
    // HTML under an image content type: the icon has to judge the bytes, since the header claims a
    // PNG.
    server.Serve("page.png", "<html>not found</html>", "image/png");
  }
  ~PromoIconTest() override {
    PromoIcon2::ResetForTests();
    os::ResetForTests();
  }
  // Entries: picture name under /doc and the application the link names.
  void ServeList(const std::vector<std::pair<std::string, std::string>>& games) {
    // The picture address is relative to the list: ../ leaves ninefoldads, so ../good.png reaches
    // the good.png served beside that directory.
    std::string xml = "<games><count id=\"" + std::to_string(games.size()) + "\"/>";
    for (size_t i = 0; i < games.size(); ++i)
      xml += "<game id=\"" + std::to_string(i + 1) + "\"><promoText>G</promoText><thumbURL>../" +
             games[i].first +
             "</thumbURL><Link>https://play.google.com/store/apps/details?id=" + games[i].second +
             "</Link></game>";
    server.Serve(kList, xml + "</games>");
  }
  PromoIcon2& MakeIcon() {
    Object& o = world.CreateObject("Icon");
    o.AddComponent<ui::Canvas>();
    o.AddComponent<ui::CanvasGroup>();
    auto& image = o.AddComponent<ui::RawImage>();
    auto& icon = o.AddComponent<PromoIcon2>();
    icon.promoImage = &image;
    return icon;
  }
  // The first frame lets a new or just-tapped icon begin before settled() is asked. 3000 rounds of
  // at least 1 ms outlast the 2000 ms network limit, so a request that times out can still settle
  // here. A failed ASSERT leaves this helper alone; the calling test goes on.
  void Settle(const PromoIcon2& icon) {
    Frames(1);
    for (int i = 0; i < 3000 && !icon.settled(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(icon.settled());
  }
  test::HttpServer server;
};

// The result string takes the last letter of the link, so com.a reads as a. In the skip case id 2
// is passed over within the same turn, which gives acac. In the failure case ids 2 and 3 use up a
// turn each, which gives a--a: a bad picture is not replaced by the next entry.
TEST_F(PromoIconTest, RotationOverListSizesAndFailures) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> games;
    std::string shown;  // per turn: the app shown ("-" hidden), a tap between turns
  };
  const std::vector<Case> cases = {
      {"one game", {{"good.png", "com.a"}}, "aa"},
      {"three games wrap", {{"good.png", "com.a"}, {"good.png", "com.b"}, {"good.png", "com.c"}}, "abca"},
      {"the running game is skipped",
       {{"good.png", "com.a"}, {"good.png", "com.beachworks.game"}, {"good.png", "com.c"}},
       "acac"},
      {"an error page and a 404 leave it hidden",
       {{"good.png", "com.a"}, {"page.png", "com.b"}, {"none.png", "com.c"}},
       "a--a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PromoIcon2::ResetForTests();
    ServeList(c.games);
    PromoIcon2* icon = &MakeIcon();
    std::string shown;
    for (size_t turn = 0; turn < c.shown.size(); ++turn) {
      Settle(*icon);
      shown += icon->IsShown() ? icon->link.substr(icon->link.size() - 1) : "-";
      if (icon->IsShown()) {
        icon->goPromoGame();
        EXPECT_FALSE(icon->IsShown()) << "hidden at once after a tap";
      } else {
        // A hidden icon takes no taps; a new icon goes on with the shared rotation.
        world.Destroy(&icon->GetObject());
        icon = &MakeIcon();
      }
    }
    EXPECT_EQ(shown, c.shown);
    // The last icon goes before the next case resets the rotation and serves another list, so it
    // cannot take a turn from it.
    for (PromoIcon2* i : world.FindObjectsOfType<PromoIcon2>()) world.Destroy(&i->GetObject());
    Frames(1);
  }
}

TEST_F(PromoIconTest, HiddenUntilThePictureArrivesAndTapsOpenOnlyWebPagesWhileShown) {
  ServeList({{"good.png", "com.a"}, {"good.png", "com.b"}});
  auto& icon = MakeIcon();
  auto* group = icon.GetComponent<ui::CanvasGroup>();
  Frames(1);
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_FALSE(group->blocksRaycasts);
  icon.goPromoGame();  // hidden: no tap
  EXPECT_TRUE(os::OpenedUrls().empty());
  Settle(icon);
  ASSERT_TRUE(icon.IsShown());
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_TRUE(group->interactable && group->blocksRaycasts);
  EXPECT_EQ(logs.Count("starting thumb setting : ../good.png"), 1);
  icon.goPromoGame();
  EXPECT_EQ(os::OpenedUrls(),
            (std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.a"}));
  Settle(icon);
  EXPECT_EQ(icon.link, "https://play.google.com/store/apps/details?id=com.b");
  // Two icons started together pick consecutive ids.
  auto& second = MakeIcon();
  auto& third = MakeIcon();
  Settle(second);
  Settle(third);
  // Which icon gets which link is left open; in a list of two, consecutive ids differ even across
  // the wrap.
  EXPECT_NE(second.link, third.link);
}

TEST_F(PromoIconTest, AListPromotingOnlyTheRunningGameStopsAfterOneTurn) {
  ServeList({{"good.png", "com.beachworks.game"}, {"good.png", "com.beachworks.game"}});
  auto& icon = MakeIcon();
  Settle(icon);
  EXPECT_FALSE(icon.IsShown());
  // The count of 2 plus the one read that gives up.
  EXPECT_LE(server.Hits(kList), 3);
  EXPECT_EQ(logs.Count("no other game to promote; the icon stays hidden"), 1);
  // An id that is no number makes the read fail; the icon must still settle, hidden, with one
  // error line.
  server.Serve(kList, "<games><game id=\"x\"/></games>");
  auto& broken = MakeIcon();
  Settle(broken);
  EXPECT_FALSE(broken.IsShown());
  EXPECT_EQ(logs.Count("Quillo icon ERROR: "), 1);
}

}  // namespace
}  // namespace bw::game
