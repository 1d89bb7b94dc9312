// Data directory resolution and the process-wide store.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/prefs/prefs.h"

namespace bw::prefs {
namespace {

std::filesystem::path& Override() {
  static std::filesystem::path dir;
  return dir;
}

std::unique_ptr<Store>& DefaultSlot() {
  static std::unique_ptr<Store> store;
  return store;
}

// An empty variable counts as unset, as the XDG base-directory rules say.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::filesystem::path HomeDir() {
  if (const char* home = Env("HOME")) return home;
  // No HOME (a service or a stripped environment): the account's entry still names it.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path DataDir() {
  if (!Override().empty()) return Override();
  if (const char* dir = Env("BEACHWORKS_DATA_DIR")) return dir;
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = Env("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / "beachworks";
  }
  return HomeDir() / ".local" / "share" / "beachworks";
}

void SetDataDirOverride(std::filesystem::path dir) { Override() = std::move(dir); }

Store& Default() {
  auto& slot = DefaultSlot();
  if (!slot) {
    slot = std::make_unique<Store>(DataDir() / "prefs.json");
    slot->Load();
  }
  return *slot;
}

Store& UseDirectory(const std::filesystem::path& dir) {
  SetDataDirOverride(dir);
  ResetDefault();
  return Default();
}

void ResetDefault() { DefaultSlot().reset(); }

bool FlushDefault() {
  auto& slot = DefaultSlot();
  return !slot || !slot->HasUnsavedChanges() || slot->Save();
}

}  // namespace bw::prefs
