#pragma once
// The operating system as the scripts see it: opening web addresses, quitting, the activity
// indicator, the screen sleep timeout, and the settings the app fills in at start-up (platform
// name, application identifier, development build, store web host, server base address).
// Process-wide state, main thread only.
//
//   bw::os::OpenURL(bw::os::StoreUrl("/store/apps/details?id=" + bw::os::ApplicationIdentifier()));
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::os {

// ---- web addresses ----------------------------------------------------------------------------

/// Why `url` would be refused, or nullopt when it is an acceptable http or https address: a
/// scheme of http or https, "//", a host (name, IPv4 or bracketed IPv6; no user name), an
/// optional port 1 to 65535, then only characters allowed in addresses (percent escapes with
/// two hex digits); no spaces, control or non-ASCII characters anywhere.
std::optional<std::string> CheckUrl(std::string_view url);

/// What OpenURL does with an accepted address.
enum class UrlOpener {
  Record,  ///< keep it in OpenedUrls() (headless runs and tests; the default)
  Spawn,   ///< hand it to the desktop's opener: "xdg-open" with the address as its only argument, no shell
};
void SetUrlOpener(UrlOpener opener);
UrlOpener GetUrlOpener();

/// Opens an http or https address in the player's browser or store app. Anything else is
/// refused with one log line. True when the address was handed over (or recorded); whether the
/// browser manages to show it is not checked.
bool OpenURL(std::string_view url);
/// Addresses recorded by OpenURL in Record mode, oldest first.
std::vector<std::string> OpenedUrls();
void ClearOpenedUrls();

// ---- quitting ----------------------------------------------------------------------------------

/// Asks the application to end after the current frame (the runner reads QuitRequested()).
void Quit();
bool QuitRequested();
void ClearQuit();

// ---- device ------------------------------------------------------------------------------------

/// The spinning activity indicator of mobile platforms: a flag here, and one log line per change.
void SetActivityIndicator(bool on);
bool ActivityIndicatorOn();

inline constexpr int kSleepNever = -1;          ///< keep the screen on
inline constexpr int kSleepSystemSetting = -2;  ///< the device's own timeout (the default)
/// Screen sleep timeout in seconds, or one of the two constants; other negatives are refused.
void SetSleepTimeout(int seconds);
int SleepTimeout();

// ---- settings (set by the app at start-up) ----------------------------------------------------

/// "Android", "IPhonePlayer" or "LinuxPlayer" (default "LinuxPlayer"); other names are refused.
bool SetPlatform(std::string_view name);
const std::string& Platform();
/// Reverse-domain identifier of the game, letters, digits, '_' and '.' (default "com.beachworks.game").
bool SetApplicationIdentifier(std::string_view id);
const std::string& ApplicationIdentifier();
/// Development build: debug keys and overlays (default false).
void SetDevelopmentBuild(bool on);
bool IsDevelopmentBuild();
/// Host of the store's web pages, a bare host name (default "play.google.com").
bool SetStoreWebHost(std::string_view host);
const std::string& StoreWebHost();
/// "https://" + store web host + `pathAndQuery` ("/store/apps/details?id=...").
std::string StoreUrl(std::string_view pathAndQuery);
/// Base address of the maker's server documents: http, https or file (default empty: the app
/// points it at the promo documents shipped in the content folder).
bool SetServerBaseAddress(std::string_view address);
const std::string& ServerBaseAddress();
/// Back to every default (settings, opener, flags, recorded addresses, date override); for tests.
void ResetForTests();

// ---- local date --------------------------------------------------------------------------------

struct LocalDate {
  int year = 1970;
  int month = 1;  ///< 1 to 12
  int day = 1;    ///< 1 to 31
  int hour = 0;   ///< 0 to 23
  int minute = 0;
  int second = 0;
  int weekday = 4;  ///< 0 Sunday to 6 Saturday
  bool operator==(const LocalDate&) const = default;
};
/// The local date and time now, or the override when one is set.
LocalDate Now();
/// Fixes what Now() returns (tests, reproducible runs); nullopt goes back to the clock.
void SetLocalDateOverride(std::optional<LocalDate> date);

/// `text` with control and non-ASCII bytes escaped (\xNN) and cut to about `max` characters,
/// so that an address or a name from outside stays one short log line.
std::string Printable(std::string_view text, size_t max = std::string_view::npos);

}  // namespace bw::os
