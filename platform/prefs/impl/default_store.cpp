// Data directory resolution and the process-wide store.
#include <memory>

#include "platform/prefs/impl/file_ops.h"
#include "platform/prefs/prefs.h"

namespace bw::prefs {
namespace {

using impl::Env;
using impl::HomeDir;

// An empty path means no override is set.
std::filesystem::path& Override() {
  static std::filesystem::path dir;
  return dir;
}

std::unique_ptr<Store>& DefaultSlot() {
  static std::unique_ptr<Store> store;
  return store;
}

}  // namespace

std::filesystem::path DataDir() {
  if (!Override().empty()) return Override();
  if (const char* dir = Env("BEACHWORKS_DATA_DIR")) return dir;
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = Env("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
    // For example, /srv/data gives /srv/data/beachworks; the override and BEACHWORKS_DATA_DIR are
    // used as they stand, with nothing appended.
    return std::filesystem::path(xdg) / "beachworks";
  }
  return HomeDir() / ".local" / "share" / "beachworks";
}

// A store that already exists keeps its old path until ResetDefault().
void SetDataDirOverride(std::filesystem::path dir) { Override() = std::move(dir); }

Store& Default() {
  auto& slot = DefaultSlot();
  if (!slot) {
    slot = std::make_unique<Store>(DataDir() / "prefs.json");
    // The slot is already filled here, so later calls do not load again.
    slot->Load();
  }
  return *slot;
}

// The reset makes Default() build a store from the new directory; references from earlier
// Default() calls dangle.
Store& UseDirectory(const std::filesystem::path& dir) {
  SetDataDirOverride(dir);
  ResetDefault();
  return Default();
}

void ResetDefault() { DefaultSlot().reset(); }

bool FlushDefault() {
  auto& slot = DefaultSlot();
  // Never creates a store: an empty slot counts as success.
  return !slot || !slot->HasUnsavedChanges() || slot->Save();
}

}  // namespace bw::prefs
