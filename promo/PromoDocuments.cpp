/*
 * Reads the promotion documents and reports the first problem with its place in the document. Both
 * readers begin with OpenDocument, which parses the text and takes the entry count, then walk the
 * game entries and compare ids with a rotation counter kept by the caller. ReadAdSettings moves
 * that counter along within one document to find the running game's entry, while ReadPromotionList
 * moves it one step per call. NamesApplication decides for both whether an entry belongs to the
 * running game.
 */
#include "promo/PromoDocuments.h"

#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/net/xml.h"
#include "platform/os/os.h"

namespace bw::game::promo {

namespace {

bool IdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Place(std::string_view path, size_t index) {
  // Places count from 1, so index 1 reads "games/game[2]".
  return std::string(path) + "[" + std::to_string(index + 1) + "]";
}

// The node's id attribute as a 16-bit integer, or the reason it has none.
std::optional<int16_t> NodeId(const net::XmlNode& node, std::string_view path, size_t index,
                              ReadError& error) {
  const auto id = node.Attribute("id");
  if (!id) {
    error = Place(path, index) + ": no id attribute";
    return std::nullopt;
  }
  const auto value = text::ParseInt16(*id);
  if (!value) error = Place(path, index) + ": id \"" + os::Printable(*id, 40) + "\" is not a 16-bit integer";
  return value;
}

// The inner text of a child the reader needs, or the reason it is missing.
std::optional<std::string> Needed(const net::XmlNode& node, std::string_view child, size_t index,
                                  ReadError& error) {
  auto t = node.ChildText(child);
  if (!t) error = Place("games/game", index) + ": no " + std::string(child);
  return t;
}

// The document and the count nodes every reader starts with; nullopt after an error.
std::optional<net::XmlDocument> OpenDocument(std::string_view body, int& countAds, ReadError& error) {
  std::string why;
  auto doc = net::XmlDocument::Parse(body, why);
  if (!doc) {
    error = "not well-formed XML: " + why;
    return std::nullopt;
  }
  const auto counts = doc->Select("games/count");
  for (size_t i = 0; i < counts.size(); ++i) {
    const auto id = NodeId(counts[i], "games/count", i, error);
    if (!id) return std::nullopt;
    // With several count nodes the last one wins; with none, the caller's count stays.
    countAds = *id;
  }
  return doc;
}

}  // namespace

std::string ServerAddress(std::string_view path) { return os::ServerBaseAddress() + std::string(path); }

const std::string& AddressForPlatform(const std::string& ios, const std::string& web,
                                      const std::string& android) {
  // The result refers to one of the arguments, so it must not outlive them.
  const std::string& platform = os::Platform();
  if (platform == "Android") return android;
  if (platform == "IPhonePlayer") return ios;
  return web;
}

bool NamesApplication(std::string_view text, std::string_view appId) {
  // An empty id would be found at every position, so it is turned away before the search.
  if (appId.empty()) return false;
  // A rejected occurrence does not end the search: for "com.x.game", the text "com.x.game2
  // com.x.game" fails at the first because of the 2 and matches at the second.
  for (size_t at = text.find(appId); at != std::string_view::npos; at = text.find(appId, at + 1)) {
    const size_t end = at + appId.size();
    // A longer identifier around it: a letter, digit or '_' on either side, a '.' before, or
    // a '.' after that goes on with another part ("com.x.game.free").
    const bool before = at > 0 && (IdentifierChar(text[at - 1]) || text[at - 1] == '.');
    const bool after =
        end < text.size() && (IdentifierChar(text[end]) ||
                              (text[end] == '.' && end + 1 < text.size() && IdentifierChar(text[end + 1])));
    if (!before && !after) return true;
  }
  return false;
}

ReadError ReadAdSettings(std::string_view body, std::string_view appId, AdSettings& s) {
  ReadError error;
  const auto doc = OpenDocument(body, s.countAds, error);
  if (!doc) return error;
  bool enabling = s.adsEnabling;  // published only once the whole document has been read
  const auto games = doc->Select("games/game");
  for (size_t i = 0; i < games.size(); ++i) {
    // The counter moves before the comparison and stops at countAds. Starting from 0 with a count
    // of 3, the entries are compared with 1, 2 and 3, so ids in document order all match, and a
    // fourth entry is compared with 3 again.
    if (s.pickGame < s.countAds) s.pickGame += 1;
    log::Line("id : " + text::Str(s.pickGame));
    const auto id = NodeId(games[i], "games/game", i, error);
    if (!id) return error;
    if (s.pickGame != *id) continue;
    const auto bundle = Needed(games[i], "bundleId", i, error);
    if (!bundle) return error;
    s.promoText = *bundle;
    if (NamesApplication(*bundle, appId)) {
      log::Line("Bundle Identifier matched");
      const auto ads = Needed(games[i], "adsEnabled", i, error);
      if (!ads) return error;
      s.adsValue = *ads;
      // Only the exact text "false" turns ads off; "False" or an empty text leaves them on.
      enabling = s.adsValue != "false";
      break;
    }
    log::Line("finding next game id");
    log::Line("game not found so enablind default ads true");
    // Another game's entry turns ads on for now; a later entry for the running game can still
    // overrule it.
    enabling = true;
  }
  s.adsEnabling = enabling;
  return std::nullopt;
}

RotationResult ReadPromotionList(std::string_view body, std::string_view appId, Rotation& r,
                                 std::string_view selfLine, std::string_view gaveUpLine,
                                 const std::function<void()>& onPick) {
  ReadError error;
  const auto doc = OpenDocument(body, r.countAds, error);
  if (!doc) return {RotationEnd::Failed, *error};
  // With a count of 3 the pick goes 1, 2, 3, 1. A counter above a list that has become shorter
  // also returns to 1. The step is kept even if an entry proves malformed below, so the next call
  // tries another id.
  r.pickGame = r.pickGame < r.countAds ? r.pickGame + 1 : 1;
  const auto games = doc->Select("games/game");
  for (size_t i = 0; i < games.size(); ++i) {
    const auto id = NodeId(games[i], "games/game", i, error);
    if (!id) return {RotationEnd::Failed, *error};
    if (*id != r.pickGame) continue;
    const auto text = Needed(games[i], "promoText", i, error);
    // Each child is looked up only if the one before was found, so error keeps naming the first
    // missing one.
    const auto thumb = text ? Needed(games[i], "thumbURL", i, error) : std::nullopt;
    const auto link = thumb ? Needed(games[i], "Link", i, error) : std::nullopt;
    if (!link) return {RotationEnd::Failed, *error};
    r.promoText = *text;
    r.thumbURL = *thumb;
    r.link = *link;
    if (NamesApplication(r.link, appId)) {
      // A list that promotes only this game would otherwise be fetched without end.
      if (r.skipsInRow >= r.countAds) {
        log::Line(gaveUpLine);
        return {RotationEnd::GaveUp, {}};
      }
      // With a count of 3, three own entries in a row raise this to 3 and each asks for another
      // download; the fourth gives up.
      ++r.skipsInRow;
      log::Line(selfLine);
      return {RotationEnd::SelfPromotion, {}};
    }
    r.skipsInRow = 0;
    // The loop goes on after a pick: a second entry with the same id replaces the first and calls
    // onPick again, and a bad id further down still ends in Failed although onPick has run.
    if (onPick) onPick();
  }
  return {RotationEnd::Read, {}};
}

net::DownloadPtr DownloadThumb(std::string_view thumbURL, std::string_view listUrl, std::string_view prefix) {
  // A relative address names a picture beside the list (the shipped lists do this).
  const std::string address = net::ResolveAddress(listUrl, thumbURL).value_or(std::string(thumbURL));
  net::DownloadPtr d = net::DownloadPicture(address);
  // The refused download is still returned, so the caller gets an object whose error it can test.
  if (d->refused()) log::Line(std::string(prefix) + d->error());
  return d;
}

void LogReadError(std::string_view prefix, const std::string& reason) {
  log::Line(std::string(prefix) + reason);
}
const std::string& RunningApplication() { return os::ApplicationIdentifier(); }

}  // namespace bw::game::promo
