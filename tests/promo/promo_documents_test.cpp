// The promotion documents read as plain text: the ad-settings entry of the running game, the
// rotation of the promotion lists, and hostile documents.
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "promo/PromoDocuments.h"

namespace bw::game::promo {
namespace {

// Feeds short XML strings straight to NamesApplication, ReadAdSettings and ReadPromotionList, so
// no server or world is needed. The settings tests compare what a read leaves behind: an error or
// none, the resulting adsEnabling and the log lines in order. The rotation tests go through
// Reader, which keeps one Rotation between downloads, because the id to pick and the run of skips
// must carry over from one read to the next. kApp is the running game throughout.
const std::string kApp = "com.x.game";

std::string Game(int id, const std::string& bundle, const std::string& ads) {
  return "<game id=\"" + std::to_string(id) + "\"><bundleId>" + bundle + "</bundleId><adsEnabled>" + ads +
         "</adsEnabled></game>";
}

// A match needs a boundary on both sides. A dot followed by more identifier text extends the name,
// so com.x.game.free is another game, while a dot that ends the text is punctuation. A rejected
// occurrence does not end the search: com.x.game2 fails and the com.x.game after it still matches.
TEST(NamesApplication, MatchesWholeIdentifiersOnly) {
  struct Case {
    std::string text;
    bool names;
  };
  const std::vector<Case> cases = {
      {"com.x.game", true},
      {" com.x.game\n", true},
      {"https://play.google.com/store/apps/details?id=com.x.game", true},
      {"https://play.google.com/store/apps/details?id=com.x.game&hl=en", true},
      {"market://details?id=com.x.game.", true},  // a sentence's full stop ends it
      {"com.x.game2", false},
      {"com.x.game.free", false},
      {"com.x.game_hd", false},
      {"org.com.x.game", false},
      {"mycom.x.game", false},
      {"details?id=com.x.game2 and details?id=com.x.game", true},  // the second occurrence counts
      {"com.x.gam", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesApplication(c.text, kApp), c.names) << c.text;
  // An empty identifier names nothing, although a plain substring search would find it in any
  // text.
  EXPECT_FALSE(NamesApplication("anything", ""));
}

struct SettingsCase {
  const char* what;
  std::string body;
  bool configured;  // adsEnabling before the read
  bool expected;
  bool error;
  // The expected log in full and in order. Left empty, the log is not compared for that case.
  std::vector<std::string> lines;
};

// An error leaves the configured value alone, even after a lookup: with id 70000, entry 1 misses
// and would turn ads on, yet the result stays false. The truncated body is cut at 40 characters, 7
// + 13 + 10 for the three opening tags and 10 for com.x.game, so it ends right after a complete
// identifier and must still fail. In the entity case an expanded &a; would match entry 1 and turn
// ads off.
TEST(ReadAdSettings, RunningGamesEntryDecides) {
  // The number after "id : " starts at 1, goes up by one per game entry and stops at the count; an
  // entry is examined when its own id equals that number. With no count the limit is 3, so five
  // entries log 1, 2, 3, 3, 3, and entries 4 and 5 are passed over although both name the running
  // game. An examined entry of another game sets the result to true, so a run of misses ends
  // enabled.
  const std::vector<SettingsCase> cases = {
      {"entry 2 matches with false",
       "<games><count id=\"2\"/>" + Game(1, "com.other", "true") + Game(2, kApp, "false") + "</games>",
       true,
       false,
       false,
       {"id : 1", "finding next game id", "game not found so enablind default ads true", "id : 2",
        "Bundle Identifier matched"}},
      {"only the exact text false disables",
       "<games>" + Game(1, kApp, "FALSE") + "</games>",
       false,
       true,
       false,
       {"id : 1", "Bundle Identifier matched"}},
      {"white space is part of the text",
       "<games>" + Game(1, kApp, "false ") + "</games>",
       false,
       true,
       false,
       {}},
      {"longer identifiers are other games",
       "<games>" + Game(1, kApp + "2", "false") + Game(2, kApp + ".free", "false") + "</games>",
       false,
       true,
       false,
       {"id : 1", "finding next game id", "game not found so enablind default ads true", "id : 2",
        "finding next game id", "game not found so enablind default ads true"}},
      {"no count: three stay, so only ids up to 3 are examined",
       "<games>" + Game(1, "a", "true") + Game(2, "b", "true") + Game(3, "c", "true") +
           Game(4, kApp, "false") + Game(5, kApp, "false") + "</games>",
       false,
       true,
       false,
       {"id : 1", "finding next game id", "game not found so enablind default ads true", "id : 2",
        "finding next game id", "game not found so enablind default ads true", "id : 3",
        "finding next game id", "game not found so enablind default ads true", "id : 3", "id : 3"}},
      {"the last count counts",
       "<games><count id=\"9\"/><count id=\"1\"/>" + Game(1, "a", "x") + Game(2, kApp, "false") + "</games>",
       false,
       true,
       false,
       {"id : 1", "finding next game id", "game not found so enablind default ads true", "id : 1"}},
      {"ids out of order examine nothing",
       "<games>" + Game(2, kApp, "false") + Game(1, kApp, "false") + "</games>",
       false,
       false,
       false,
       {"id : 1", "id : 2"}},
      {"no entries keep the configured value", "<games><count id=\"2\"/></games>", false, false, false, {}},
      {"a bad game id after a lookup keeps the configured value",
       "<games>" + Game(1, "a", "true") + "<game id=\"70000\"/>" + Game(3, kApp, "true") + "</games>",
       false,
       false,
       true,
       {"id : 1", "finding next game id", "game not found so enablind default ads true", "id : 2"}},
      {"a game without an id",
       "<games><game><bundleId>x</bundleId></game></games>",
       true,
       true,
       true,
       {"id : 1"}},
      {"a count without an id",
       "<games><count/>" + Game(1, kApp, "false") + "</games>",
       true,
       true,
       true,
       {}},
      {"a count beyond 16 bits",
       "<games><count id=\"-32769\"/>" + Game(1, kApp, "false") + "</games>",
       true,
       true,
       true,
       {}},
      {"a missing bundleId",
       "<games>" + Game(1, "a", "true") + "<game id=\"2\"/>" + "</games>",
       false,
       false,
       true,
       {}},
      {"a matched entry without adsEnabled",
       "<games><game id=\"1\"><bundleId>" + kApp + "</bundleId></game></games>",
       true,
       true,
       true,
       {"id : 1", "Bundle Identifier matched"}},
      {"not well-formed", "<games><game id=\"1\">", true, true, true, {}},
      {"truncated", ("<games>" + Game(1, kApp, "false") + "</games>").substr(0, 40), true, true, true, {}},
      {"empty", "", true, true, true, {}},
      {"entity tricks expand nothing",
       "<!DOCTYPE games [<!ENTITY e SYSTEM \"file:///etc/passwd\"><!ENTITY a \"com.x.game\">]><games>" +
           Game(1, "&a;", "false") + Game(2, "&e;", "false") + "</games>",
       true,
       true,
       false,
       {}},
  };
  for (const auto& c : cases) {
    log::ScopedCapture logs;
    AdSettings s;
    // Starts from the case's own value, because a failed read or a list with no examined entry
    // must hand back this value and not a fixed default.
    s.adsEnabling = c.configured;
    const ReadError error = ReadAdSettings(c.body, kApp, s);
    EXPECT_EQ(error.has_value(), c.error) << c.what << (error ? ": " + *error : "");
    EXPECT_EQ(s.adsEnabling, c.expected) << c.what;
    if (!c.lines.empty()) {
      EXPECT_EQ(logs.Lines(), c.lines) << c.what;
    }
    if (error) {
      EXPECT_FALSE(error->empty()) << c.what;
    }
  }
}

// The path counts elements of the same name from 1, so a game entry after a count element is still
// game[1]. Reading stops at the first problem: the first document reports the missing bundleId,
// not the id x of the next entry. An id must be a number as a whole; 9a is not read as 9.
TEST(ReadAdSettings, ErrorsNameThePlace) {
  AdSettings s;
  log::ScopedCapture logs;
  EXPECT_EQ(ReadAdSettings("<games><game id=\"1\"/><game id=\"x\"/></games>", kApp, s),
            "games/game[1]: no bundleId");
  EXPECT_EQ(ReadAdSettings("<games><count id=\"2\"/><game id=\"9a\"/></games>", kApp, s),
            "games/game[1]: id \"9a\" is not a 16-bit integer");
  const auto error = ReadAdSettings("<games><game>", kApp, s);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("not well-formed XML: ", 0), 0u) << *error;
}

TEST(ReadAdSettings, HostileDocumentsEndWithoutHarm) {
  std::string deep;
  for (int i = 0; i < 60000; ++i) deep += "<a>";
  AdSettings s;
  s.adsEnabling = false;
  log::ScopedCapture logs;
  EXPECT_TRUE(ReadAdSettings(deep, kApp, s));  // not closed
  std::string nested = "<games><game id=\"1\"><bundleId>";
  for (int i = 0; i < 60000; ++i) nested += "<b>";
  nested += kApp;
  for (int i = 0; i < 60000; ++i) nested += "</b>";
  nested += "</bundleId><adsEnabled>false</adsEnabled></game></games>";
  EXPECT_FALSE(ReadAdSettings(nested, kApp, s));  // the whole inner text, however deep
  // False proves that the identifier was found beneath the nested elements, since a miss would
  // have set the default, true.
  EXPECT_FALSE(s.adsEnabling);
  s.adsEnabling = false;
  // The length is passed because construction from a plain literal would stop at the zero byte. 23
  // is 7 for the opening tag, 1 for the zero byte, 7 for the game element and 8 for the closing
  // tag.
  EXPECT_TRUE(ReadAdSettings(std::string("<games>\0<game/></games>", 23), kApp, s));
  EXPECT_FALSE(s.adsEnabling);
}

std::string Promo(int id, const std::string& link) {
  return "<game id=\"" + std::to_string(id) + "\"><promoText>Game " + std::to_string(id) +
         "</promoText><thumbURL>t" + std::to_string(id) + ".png</thumbURL><Link>" + link + "</Link></game>";
}

struct Reader {
  Rotation r;
  std::vector<std::string> picked;
  int fetches = 0;
  // One completed download, restarted as the reader does after a self-promoting entry.
  RotationEnd Download(const std::string& body) {
    RotationResult res;
    // A self-promoting entry ends the read without a pick, and reading again moves the rotation
    // on. The loop relies on ReadPromotionList answering GaveUp in the end; otherwise a list
    // naming just the running game would keep it going forever.
    do {
      ++fetches;
      res = ReadPromotionList(body, kApp, r, "name matched intersitial", "no other game to promote",
                              [this] { picked.push_back(r.promoText); });
    } while (res.end == RotationEnd::SelfPromotion);
    return res.end;
  }
};

// The first download picks id 1. The second lands on id 2, the running game, and is fetched again
// for id 3. The third wraps past the count back to id 1. That makes 1 + 2 + 1 = 4 fetches and one
// skip line.
TEST(ReadPromotionList, RotatesFromOneToTheCountAndSkipsTheRunningGame) {
  const std::string list = "<games><count id=\"3\"/>" + Promo(1, "https://s/details?id=com.a") +
                           Promo(2, "https://s/details?id=" + kApp) +
                           Promo(3, "https://s/details?id=com.x.game2") + "</games>";
  Reader reader;
  log::ScopedCapture logs;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.Download(list), RotationEnd::Read);
  EXPECT_EQ(reader.picked, (std::vector<std::string>{"Game 1", "Game 3", "Game 1"}));
  EXPECT_EQ(reader.fetches, 4);
  EXPECT_EQ(logs.Lines(), std::vector<std::string>{"name matched intersitial"});
  EXPECT_EQ(reader.r.link, "https://s/details?id=com.a");
  EXPECT_EQ(reader.r.thumbURL, "t1.png");
}

// Three skips use up the count of 3, and the fourth read gives up without logging another match.
TEST(ReadPromotionList, SkipsAtMostOneFullTurnInARow) {
  const std::string self = "https://s/details?id=" + kApp;
  const std::string list =
      "<games><count id=\"3\"/>" + Promo(1, self) + Promo(2, self) + Promo(3, self) + "</games>";
  Reader reader;
  log::ScopedCapture logs;
  EXPECT_EQ(reader.Download(list), RotationEnd::GaveUp);
  EXPECT_EQ(reader.fetches, 4);  // the count + 1
  EXPECT_EQ(logs.Count("name matched intersitial"), 3);
  EXPECT_EQ(logs.Count("no other game to promote"), 1);
  EXPECT_TRUE(reader.picked.empty());
  // A fresh request (the caller clears the run of skips) gives up after the same bound.
  reader.r.skipsInRow = 0;
  reader.fetches = 0;
  EXPECT_EQ(reader.Download(list), RotationEnd::GaveUp);
  EXPECT_EQ(reader.fetches, 4);

  // A count of 0 or below cannot make the rotation run away either.
  Reader none;
  // With a count of 0 the bound is 0 + 1, so the first read already gives up.
  EXPECT_EQ(none.Download("<games><count id=\"0\"/>" + Promo(1, self) + "</games>"), RotationEnd::GaveUp);
  EXPECT_EQ(none.fetches, 1);
}

TEST(ReadPromotionList, PickedEntriesNeedEveryChildAndAValidId) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<games><game id=\"1\"><promoText>a</promoText><thumbURL>b</thumbURL></game></games>",
       "games/game[1]: no Link"},
      {"<games><game id=\"1\"><Link>a</Link></game></games>", "games/game[1]: no promoText"},
      {"<games><game id=\"99999\"/></games>", "games/game[1]: id \"99999\" is not a 16-bit integer"},
      {"<games><count id=\"\"/></games>", "games/count[1]: id \"\" is not a 16-bit integer"},
  };
  for (const auto& [body, reason] : cases) {
    Reader reader;
    EXPECT_EQ(reader.Download(body), RotationEnd::Failed) << body;
    // Download hands back just the end, so the document is read once more with an untouched
    // Rotation to get the reason. The empty callback is enough because none of these documents
    // reaches a pick.
    Rotation fresh;
    auto res = ReadPromotionList(body, kApp, fresh, "", "", {});
    EXPECT_EQ(res.error, reason);
    EXPECT_TRUE(reader.picked.empty());
  }
  // Only the picked entry needs its children; the last entry with the picked id wins.
  Reader reader;
  // The entry with id 2 lacks its children and causes no error, as the rotation is at 1. Both
  // entries with id 1 are picked in document order, so the callback runs twice.
  EXPECT_EQ(reader.Download("<games><game id=\"2\"/>" + Promo(1, "x") +
                            "<game id=\"1\"><promoText>again</promoText>"
                            "<thumbURL>u</thumbURL><Link>y</Link></game></games>"),
            RotationEnd::Read);
  EXPECT_EQ(reader.picked, (std::vector<std::string>{"Game 1", "again"}));
}

}  // namespace
}  // namespace bw::game::promo
