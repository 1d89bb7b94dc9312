// The asset registry: loaders by kind (process-wide), lookups cached per World.
#include "platform/scenes/assets.h"

#include "platform/core/world.h"

namespace bw::scenes {
namespace {
// Turns a kind and a name into an asset. Loaders sit in one process-wide table, while cached
// lookups and kept assets belong to a single World. The table is a function-local static, so
// registration from another file's static initialiser finds it built.
std::map<std::string, AssetLoader, std::less<>>& Kinds() {
  static std::map<std::string, AssetLoader, std::less<>> kinds;  // filled from static initialisers
  return kinds;
}
}  // namespace

Assets::Assets(World& world) : world_(world) {}

Assets& Assets::Of(World& world) { return world.Service<Assets>(); }

bool Assets::RegisterKind(std::string kind, AssetLoader loader) {
  Kinds()[std::move(kind)] = std::move(loader);
  return true;
}

bool Assets::IsKindRegistered(std::string_view kind) { return Kinds().find(kind) != Kinds().end(); }

Identity* Assets::Resolve(std::string_view kind, std::string_view name, std::string& error) {
  auto key = std::make_pair(std::string(kind), std::string(name));
  auto it = cache_.find(key);
  // No error yet a null asset means the asset has died since, so its loader is asked again; a
  // cached failure has an error and stays.
  if (it != cache_.end() && it->second.error.empty() && !it->second.asset) {
    cache_.erase(it);
    it = cache_.end();
  }
  if (it == cache_.end()) {
    Entry entry;
    auto loader = Kinds().find(kind);
    if (loader == Kinds().end()) {
      entry.error = "no assets of kind \"" + key.first + "\" are known (no loader registered)";
    } else {
      const AssetRequest request{world_, key.first, key.second, contentDir_, checkOnly_};
      entry.asset = loader->second(request, entry.error);
      // A null asset must carry a reason, or the next lookup would take it for a dropped one and
      // call the loader again.
      if (!entry.asset && entry.error.empty())
        entry.error = "unknown " + key.first + " \"" + key.second + "\"";
    }
    it = cache_.emplace(std::move(key), std::move(entry)).first;
  }
  Identity* found = it->second.asset.Get();
  if (!found) error = it->second.error;
  return found;
}

Identity* Assets::Keep(std::unique_ptr<Identity> asset) {
  kept_.push_back(std::move(asset));
  return kept_.back().get();
}

}  // namespace bw::scenes
