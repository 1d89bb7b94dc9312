/*
 * Turns a run's settings into the state the game reads: the content folder and addresses, the
 * values held by platform/os, the settings store and the input layer. Resolve has to come before
 * Publish, because it fills in the server address that Publish hands on. Steps that can refuse a
 * value return false and leave a message for the player in `error`. ApplyInputSettings then
 * carries later changes in the store to the input layer while frames run.
 */
#include "app/settings.h"

#include <cstdlib>
#include <system_error>

#include "platform/input/input.h"
#include "platform/input/stored_controls.h"
#include "platform/os/os.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"

namespace bw::app {
namespace {

// Follows Linux's /proc/self/exe link, so the answer does not depend on the working directory; a
// failed read gives no folder rather than an exception.
std::optional<std::filesystem::path> ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path();
}

}  // namespace

bool Resolve(Settings& s, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (s.contentDir.empty()) {
    // A variable set to an empty string counts as unset. A non-empty one ends the search, so a
    // wrong path fails the folder check below instead of falling back.
    if (const char* env = std::getenv("BEACHWORKS_CONTENT"); env && *env) {
      s.contentDir = env;
    } else if (auto dir = ExecutableDir()) {
      // An installed game: <prefix>/bin/beachworks beside <prefix>/share/beachworks.
      if (const fs::path installed = *dir / ".." / "share" / "beachworks";
          fs::is_regular_file(installed / "scenes.json", ec))
        s.contentDir = installed;
      // A build tree: the first content/ folder walking up from the executable.
      for (fs::path d = *dir; s.contentDir.empty() && !d.empty(); d = d.parent_path()) {
        if (fs::is_directory(d / "content", ec)) {
          s.contentDir = d / "content";
          break;
        }
        // The root is its own parent, so without this test the walk would never end.
        if (d == d.parent_path()) break;
      }
    }
    if (s.contentDir.empty()) {
      error =
          "cannot find the content folder (looked for ../share/beachworks beside the executable and for a "
          "content/ folder above it); pass --content DIR or set BEACHWORKS_CONTENT";
      return false;
    }
  }
  if (!fs::is_directory(s.contentDir, ec)) {
    error = s.contentDir.string() + ": no such content folder";
    return false;
  }
  s.contentDir = fs::weakly_canonical(s.contentDir, ec);
  if (s.server.empty()) s.server = "file://" + (s.contentDir / "promo").string();
  return true;
}

bool Publish(const Settings& s, std::string& error) {
  // The store host is given as an address; platform/os keeps the bare host name.
  std::string host = s.storeHost;
  if (host.starts_with("https://")) host = host.substr(8);
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (!os::SetStoreWebHost(host)) {
    error = "--store-host: expected an https address or a host name, found \"" + s.storeHost + "\"";
    return false;
  }
  if (!os::SetApplicationIdentifier(s.appId)) {
    error = "--app-id: expected a reverse-domain identifier (letters, digits, '_' and '.'), found \"" +
            s.appId + "\"";
    return false;
  }
  if (!os::SetPlatform(s.platform)) {
    error = "--platform: expected Android, IPhonePlayer or LinuxPlayer, found \"" + s.platform + "\"";
    return false;
  }
  if (!os::SetServerBaseAddress(s.server)) {
    error = "--server: expected an http, https or file address, found \"" + s.server + "\"";
    return false;
  }
  os::SetDevelopmentBuild(s.dev);
  return true;
}

bool OpenSettingsStore(const Settings& s, bool window, std::string& error) {
  // Must precede the choice of store, which asks for the configuration folder.
  if (!s.configDir.empty()) settings::SetConfigDirOverride(s.configDir);
  settings::Store& store = window || settings::ConfigDirGiven()
                               ? settings::UseDirectory(settings::ConfigDir())
                               : settings::UseMemory();
  if (s.windowGiven) {
    store.Override(settings::kWindowWidth, std::to_string(s.windowWidth));
    store.Override(settings::kWindowHeight, std::to_string(s.windowHeight));
  }
  for (const std::string& item : s.overrides) {
    const size_t eq = item.find('=');
    // The first '=' splits the item: "a=b=c" sets a to "b=c". An empty value passes here, an empty
    // key does not.
    if (eq == std::string::npos || eq == 0) {
      error = "--set: expected KEY=VALUE such as audio.master=0.5, found \"" + item + "\"";
      return false;
    }
    if (std::string why = store.Override(item.substr(0, eq), item.substr(eq + 1)); !why.empty()) {
      error = "--set " + why;
      return false;
    }
  }
  // Comes after the overrides, so the store handed over already holds them.
  input::UseStoredControls(store);
  return true;
}

void ApplyInputSettings(std::uint64_t& applied) {
  const settings::Store& s = settings::Current();
  // Unchanged settings cost one comparison per frame.
  if (s.Revision() == applied) return;
  applied = s.Revision();
  input::SetDeadZone(static_cast<float>(s.GetNumber(settings::kDeadZone)));
  input::SetStickResponse({static_cast<float>(s.GetNumber(settings::kSensitivity)),
                           s.GetBool(settings::kInvertX), s.GetBool(settings::kInvertY)});
}

bool QuitRequested() { return os::QuitRequested(); }

void ClearQuit() { os::ClearQuit(); }

bool ParseWindowSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  // Both sides need at least one character, so stoi below never gets an empty string.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  auto number = [](const std::string& part, int& out) {
    // Five digits at most keep stoi within int, and the digit test refuses signs, spaces and a
    // second 'x'.
    if (part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(part);
    return out >= 1 && out <= 16384;
  };
  // The width is written before the height is checked, so use the outputs only on true.
  return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

}  // namespace bw::app
