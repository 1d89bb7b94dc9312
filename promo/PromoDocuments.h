#pragma once
// The maker's promotion documents: their paths, the shared download-and-read step, and the two
// ways a reader picks its entry (the running game's entry in the ad settings, the rotation of
// the promotion lists). The readers are plain functions over text, callable without a World;
// the scripts QuilloServerAds, CrossPromo and PromoIcon2 run them from their routines.
//
// Document format (docs/promotion.md):
//   <games> <count id="3"/> <game id="1"> <bundleId/> <adsEnabled/> <promoText/> <thumbURL/> <Link/> </game>
//   ... </games>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/net.h"
#include "platform/os/os.h"

namespace bw::game::promo {

// The three documents on the maker's server, the same on every platform.
inline constexpr std::string_view kAdSettingsPath = "/quillostudioads/qs_ios_ads_settings.xml";
inline constexpr std::string_view kInterstitialListPath = "/quillostudioads/qs_android_interstitial.xml";
inline constexpr std::string_view kIconListPath = "/ninefoldads/nf_android_icon.xml";

/// The server base address followed by `path`.
std::string ServerAddress(std::string_view path);

/// The reader's address for the running platform: Android, iOS, or any other platform.
const std::string& AddressForPlatform(const std::string& ios, const std::string& web,
                                      const std::string& android);

/// True when `text` names the application `appId` as a whole identifier: an occurrence whose
/// neighbours are not identifier characters, so "com.x.game2" and "com.x.game.free" do not
/// name "com.x.game" while "details?id=com.x.game&hl=en" does. An empty `appId` names nothing.
bool NamesApplication(std::string_view text, std::string_view appId);

/// What reading a document ends with: nullopt when the whole document was read, else the
/// reason naming the place ("games/game[2]: no bundleId").
using ReadError = std::optional<std::string>;

// ---- the ad settings -------------------------------------------------------------------------

/// What the ad-settings reader reads and writes.
struct AdSettings {
  int countAds = 3;
  double pickGame = 0;  ///< the rotation counter, whole numbers only
  std::string promoText;
  std::string adsValue;
  bool adsEnabling = true;
};

/// Reads the ad-settings document `body` for the application `appId`, writing its log lines.
/// `adsEnabling` changes only when the whole document is read without error; the counters and
/// texts keep what was read up to the error.
ReadError ReadAdSettings(std::string_view body, std::string_view appId, AdSettings& s);

// ---- the promotion lists ---------------------------------------------------------------------

/// What a promotion reader's rotation reads and writes.
struct Rotation {
  int countAds = 3;
  double pickGame = 0;  ///< the class's rotation counter (copied in and out by the reader)
  std::string promoText, thumbURL, link;
  /// Self-promoting entries skipped in a row; a pick of another game clears it.
  int skipsInRow = 0;
};

enum class RotationEnd {
  Read,           ///< the list was read; `onPick` ran for each picked entry (maybe none)
  SelfPromotion,  ///< the picked entry promotes the running game: download again for the next
  GaveUp,         ///< every entry of a full turn promotes the running game: stop
  Failed,         ///< the document is not well-formed or an entry is malformed
};

struct RotationResult {
  RotationEnd end = RotationEnd::Read;
  std::string error;  ///< for Failed
};

/// Reads a promotion list `body` for the application `appId`: advances `pickGame`, takes the
/// entries carrying the picked id into `promoText`, `thumbURL` and `link`, and calls `onPick`
/// after each one. An entry naming the running game writes `selfLine` and ends the reading
/// (SelfPromotion), unless a full turn of `countAds` entries has already been skipped in a
/// row: then it writes `gaveUpLine` and ends with GaveUp.
RotationResult ReadPromotionList(std::string_view body, std::string_view appId, Rotation& r,
                                 std::string_view selfLine, std::string_view gaveUpLine,
                                 const std::function<void()>& onPick);

/// One line: `prefix` + `reason`.
void LogReadError(std::string_view prefix, const std::string& reason);
/// The running application's identifier.
const std::string& RunningApplication();

/// A promotion reader's reading of a finished list download `list` from `url`: a download error
/// or a bad document writes `prefix` + the reason; otherwise the rotation runs over the
/// reader's fields (`countAds`, the class's `pickGame`, `promoText`, `thumbURL`, `link`) and
/// `skipsInRow`, calling `onPick` with each picked entry.
template <class Reader>
RotationEnd ReadListInto(Reader& reader, int& skipsInRow, const net::Download& list, const std::string& url,
                         std::string_view prefix, std::string_view selfLine, std::string_view gaveUpLine,
                         const std::function<void(const Rotation&)>& onPick) {
  if (!list.error().empty()) {
    LogReadError(prefix, list.error());
    return RotationEnd::Failed;
  }
  Rotation r{reader.countAds, Reader::pickGame, reader.promoText, reader.thumbURL, reader.link, skipsInRow};
  const RotationResult result =
      ReadPromotionList(list.text(), RunningApplication(), r, selfLine, gaveUpLine, [&] { onPick(r); });
  reader.countAds = r.countAds;
  Reader::pickGame = r.pickGame;
  reader.promoText = r.promoText;
  reader.thumbURL = r.thumbURL;
  reader.link = r.link;
  skipsInRow = r.skipsInRow;
  if (result.end == RotationEnd::Failed) LogReadError(prefix, os::Printable(url, 200) + ": " + result.error);
  return result.end;
}

/// Starts the picture download of an entry's `thumbURL`, read against the address of the list
/// it came from (`listUrl`). An address the download refuses (not http, https or a file inside
/// the content folder) writes one line, `prefix` + the refusal, and gives the refused download.
net::DownloadPtr DownloadThumb(std::string_view thumbURL, std::string_view listUrl, std::string_view prefix);

}  // namespace bw::game::promo
