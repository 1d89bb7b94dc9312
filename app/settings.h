#pragma once
// The settings of one run of the game, from the command line (docs/command-line.md).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bw::app {

/// Settings shared by every command. Empty fields take their defaults in Resolve().
struct Settings {
  /// --content: the content folder. Default: $BEACHWORKS_CONTENT, else ../share/beachworks
  /// beside the executable (an installed game), else the first "content" folder found walking
  /// up from the executable's directory (a build dir in the source tree).
  std::filesystem::path contentDir;
  /// --data-dir: where the player's progress is kept. Empty: the preferences default
  /// ($BEACHWORKS_DATA_DIR, else $XDG_DATA_HOME/beachworks, else ~/.local/share/beachworks).
  std::filesystem::path dataDir;
  /// --server: base address of the maker's server. Default file://<content>/promo, the
  /// promotion documents shipped with the content.
  std::string server;
  /// --store-host: the store's web host for rate-us and more-games addresses.
  std::string storeHost = "https://play.google.com";
  /// --app-id: the application identifier.
  std::string appId = "com.beachworks.game";
  /// --platform: the platform the scripts see ("Android", "IPhonePlayer" or "LinuxPlayer").
  std::string platform = "LinuxPlayer";
  /// --ads: how the offline ad provider ends loads: "fill", "nofill", "fail" or "slow" for
  /// every ad unit, or "UNIT=MODE,..." per unit (default: every unit fills); "MODE:TEMPLATE"
  /// also picks the custom template a custom template load gets.
  std::string ads;
  /// --dev: development build (the scripts' debug flag).
  bool dev = false;
  /// --window WxH: window size in screen points; headless: the screen size of the UI and of
  /// screenshots, in pixels. In a window it overrides the stored setting for this run.
  int windowWidth = 1280, windowHeight = 720;
  bool windowGiven = false;
  /// --config-dir: the folder of the player's settings file. Empty: $BEACHWORKS_CONFIG_DIR,
  /// else $XDG_CONFIG_HOME/beachworks, else ~/.config/beachworks (docs/settings.md).
  std::filesystem::path configDir;
  /// --set KEY=VALUE (repeatable): a setting for this run only, never written.
  std::vector<std::string> overrides;
};

/// Opens the settings store for a run: the settings file of the configuration folder for a
/// window (`window`) or when a folder was given, else a store in memory (headless runs keep
/// the defaults, whatever the player set), then applies --window and --set for this run.
/// False with the reason for a --set that is refused.
bool OpenSettingsStore(const Settings& settings, bool window, std::string& error);

/// Fills the defaults of `settings`. False with a one-line reason in `error` when no content
/// folder can be found.
bool Resolve(Settings& settings, std::string& error);

/// Hands the settings the scripts read to platform/os (application identifier, platform,
/// development flag, store host, server address). False with the reason in `error` for a value it refuses.
bool Publish(const Settings& settings, std::string& error);

/// Hands the player's control settings to the input layer (dead zone, stick sensitivity and
/// inversion) when the store's revision differs from `applied` (then updated); called every
/// frame, so the Settings screen's changes hold at once, in a window and headless.
void ApplyInputSettings(std::uint64_t& applied);

/// True once a script asked the game to quit (platform/os), for the frame loops.
bool QuitRequested();
/// Forgets an earlier quit request (the start of a run).
void ClearQuit();

/// "1280x720" → width, height (each 1 to 16384). False for anything else.
bool ParseWindowSize(const std::string& text, int& width, int& height);

}  // namespace bw::app
