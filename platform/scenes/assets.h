#pragma once
// Assets named in content files (materials, textures, audio clips, sprites, fonts), resolved
// by kind and name for the scene loader.
//
// A kind is code: the module that owns the type registers a loader once, from a static
// initialiser or at start-up:
//
//   static const bool kMaterials = bw::scenes::Assets::RegisterKind(
//       "material", [](const bw::scenes::AssetRequest& r, std::string& error) -> bw::Identity* {
//         return bw::render::ResolveRenderAsset(r.world, r.kind, r.name, error);
//       });
//
// and makes its field type readable from scene files by deriving the field traits:
//
//   template <> struct bw::reflect::FieldTraits<bw::Ref<Clip>> : bw::scenes::AssetField<Clip> {};
//   // with  static constexpr const char* kAssetKind = "clip";  in class Clip
//
// Each World caches what its loaders return, by kind and name, failures included.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/reflect/reflect.h"

namespace bw {
class World;
}

namespace bw::scenes {

/// What a loader is asked for. Valid during the loader call only.
struct AssetRequest {
  World& world;
  std::string_view kind;
  std::string_view name;
  /// The content folder ("content"): where files named by assets are found.
  const std::filesystem::path& contentDir;
  /// True while `beachworks check` validates content: check that the asset exists, and skip
  /// expensive work such as decoding pixels or samples.
  bool checkOnly = false;
};

/// Finds or makes an asset; null with the reason in `error` ("no texture file
/// content/textures/Sand.png"). What it returns must live as long as the World: keep it in a
/// World service of your own, or hand it to Assets::Keep.
using AssetLoader = std::function<Identity*(const AssetRequest& request, std::string& error)>;

/// A World's asset registry (World service).
class Assets {
 public:
  explicit Assets(World& world);
  static Assets& Of(World& world);

  /// Makes a kind known to every World. A second loader for the same kind replaces the first
  /// (tests install stand-ins this way). Returns true, for use in static initialisers.
  static bool RegisterKind(std::string kind, AssetLoader loader);
  static bool IsKindRegistered(std::string_view kind);

  /// Where loaders find files; SceneService::LoadContent sets it. Default: "content".
  void SetContentDir(std::filesystem::path dir) { contentDir_ = std::move(dir); }
  const std::filesystem::path& ContentDir() const { return contentDir_; }
  /// See AssetRequest::checkOnly.
  void SetCheckOnly(bool on) { checkOnly_ = on; }

  /// The asset of `kind` named `name`, asking its loader on the first request only. Null with
  /// the reason in `error` for an unknown kind or an asset the loader cannot give.
  Identity* Resolve(std::string_view kind, std::string_view name, std::string& error);
  /// Typed lookup; null (and the reason) when the asset is of another type.
  template <class T>
  T* Get(std::string_view name, std::string* error = nullptr) {
    std::string e;
    Identity* found = Resolve(T::kAssetKind, name, e);
    T* typed = dynamic_cast<T*>(found);
    if (found && !typed) e = "\"" + std::string(name) + "\" is not a " + T::kAssetKind;
    if (!typed && error) *error = e;
    return typed;
  }
  /// Takes ownership of an asset a loader made; it lives as long as this World.
  Identity* Keep(std::unique_ptr<Identity> asset);
  /// Forgets cached lookups (kept assets stay alive).
  void ClearCache() { cache_.clear(); }

 private:
  struct Entry {
    Ref<Identity> asset;  // weak: an owner that drops an asset makes the next lookup ask again
    std::string error;
  };
  World& world_;
  std::filesystem::path contentDir_ = "content";
  bool checkOnly_ = false;
  std::map<std::pair<std::string, std::string>, Entry, std::less<>> cache_;
  std::vector<std::unique_ptr<Identity>> kept_;
};

/// Field traits for a link to an asset by name in scene files: derive
/// FieldTraits<Ref<T>> from it, T declaring `static constexpr const char* kAssetKind`.
/// null clears the link; copies share the asset.
template <class T>
struct AssetField {
  static std::string Name() { return T::kAssetKind; }
  static std::optional<std::string> Assign(Ref<T>& f, const reflect::Value& v, const reflect::Resolver& r) {
    if (v.IsNull()) {
      f = nullptr;
      return std::nullopt;
    }
    if (!v.IsString())
      return std::string("expected the name of a ") + T::kAssetKind + ", found " + v.Describe();
    std::string error;
    Identity* found = r.ResolveAsset(T::kAssetKind, v.AsString(), error);
    if (!found) return error;
    T* typed = dynamic_cast<T*>(found);
    if (!typed) return "\"" + v.AsString() + "\" is not a " + T::kAssetKind;
    f = typed;
    return std::nullopt;
  }
  static void Copy(const Ref<T>& a, Ref<T>& b, const reflect::Remap&) { b = a; }
};

}  // namespace bw::scenes
