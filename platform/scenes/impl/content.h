#pragma once
// Private: content files read into plain data before anything is built.
//
// Reading a scene turns its JSON into a tree of NodeSpecs with every prefab placed and every
// repeat expanded, overrides applied and names final. Building (build.cpp) then makes the
// objects from that tree in one pass. Trees are cached per Content, so a scene loaded again
// (Replay) and a prefab placed a hundred times are read once.
//
// Ids are scoped: the scene file is one scope, and every placed prefab opens a scope of its
// own inside the scope that places it, so two trucks may both say "id": "body". A link
// "#body" looks in the scope it was written in, then outwards.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/json/json.h"
#include "platform/reflect/reflect.h"
#include "platform/scenes/scenes.h"

namespace bw::scenes::detail {

/// One step of a JSON pointer, linked to the step above: pointers are spelled out only when
/// a problem is reported.
struct PathStep {
  const PathStep* up = nullptr;
  std::string segment;  // already escaped
};

/// Where the steps of pointers, the "placed at" texts and the field values of a Content live,
/// in blocks that never move: a scene's objects each hold a few steps, and a heap block or a
/// reference count per step cost more than reading the object. Shared by every tree the
/// Content read, since a tree's nodes point into those of the prefabs they were copied from:
/// a placed prefab's copy shares its field values instead of copying each.
class ContentArena {
 public:
  const PathStep* Step(const PathStep* up, std::string segment) {
    PathStep& s = Next(steps_);
    s.up = up;
    s.segment = std::move(segment);
    return &s;
  }
  const std::string* Text(std::string text) { return &(Next(texts_) = std::move(text)); }
  const reflect::Value* Keep(reflect::Value value) { return &(Next(values_) = std::move(value)); }

 private:
  template <class T>
  struct Blocks {
    std::vector<std::unique_ptr<T[]>> blocks;
    size_t used = kBlock;
  };
  static constexpr size_t kBlock = 1024;
  template <class T>
  static T& Next(Blocks<T>& b) {
    if (b.used == kBlock) {
      b.blocks.push_back(std::make_unique<T[]>(kBlock));
      b.used = 0;
    }
    return b.blocks.back()[b.used++];
  }
  Blocks<PathStep> steps_;
  Blocks<std::string> texts_;
  Blocks<reflect::Value> values_;
};

/// Where something was written: a file of the content tree and a JSON pointer inside it.
/// Cheap to copy: the file, the steps and a field's key (the class's field name, which lives
/// as long as the program) are all held elsewhere.
struct Source {
  const std::string* file = nullptr;  // interned by Content, lives as long as it
  const PathStep* base = nullptr;     // the enclosing value, in a ContentArena; null for the file's top
  std::string_view leaf;              // a key under it, or empty; must outlive the Source

  std::string Pointer() const;
  /// The same base with a key under it.
  Source Leaf(std::string_view key) const { return {file, base, key}; }
  /// A value inside this one (this Source has no leaf).
  Source Child(ContentArena& arena, std::string segment) const {
    return {file, arena.Step(base, std::move(segment)), {}};
  }
};

struct FieldSpec {
  const reflect::FieldInfo* field = nullptr;
  const reflect::Value* value = nullptr;  // in the ContentArena, never changed once kept
  Source src;
  int scope = 0;  // where "#id" links in the value are looked up first
};

struct ComponentDecl {
  const reflect::ClassInfo* cls = nullptr;
  bool enabled = true;
  std::vector<FieldSpec> fields;
  Source src;
};

struct NodeSpec {
  std::string name;
  std::string tag = "Untagged";
  Source tagSrc;
  std::string id;  // "" when the object declares none
  int idScope = 0;
  Source idSrc;
  bool active = true;
  bool isStatic = false;
  glm::vec3 position{0.0f};
  glm::vec3 euler{0.0f};  // degrees
  glm::vec3 scale{1.0f};
  std::vector<ComponentDecl> components;
  std::vector<NodeSpec> children;
  Source src;
  // "prefab \"Truck\" placed at content/scenes/GamePlay.json /objects/3": added to link
  // problems of prefab content, which depend on where the prefab is placed.
  const std::string* placedAt = nullptr;  // in the ContentArena
  int serial = 0;                         // pre-order number in its tree
};

struct Tree {
  const std::string* file = nullptr;  // the file it was read from
  std::vector<NodeSpec> roots;
  std::vector<int> scopeParents{-1};  // scope k lies inside scopeParents[k]; scope 0 is the file's
  std::vector<std::unordered_map<std::string, int>> ids;  // per scope: id -> node serial
  std::vector<SceneError> errors;                         // found while reading; building adds its own
  std::set<std::string> prefabs;  // names of every prefab placed, nested ones included
  size_t nodeCount = 0;
  bool capped = false;  // refused for its size: never built
};

/// A content folder: the scene list, the declared tags, and the trees read so far.
class Content {
 public:
  explicit Content(std::filesystem::path dir);
  ~Content();

  const std::filesystem::path& Dir() const { return dir_; }
  /// Reads scenes.json and tags.json. Problems go to `errors`; false when there were any.
  bool ReadIndex(std::vector<SceneError>& errors) {
    const bool list = ReadSceneList(errors);
    const bool tags = ReadTags(errors);
    return list && tags;
  }
  bool ReadSceneList(std::vector<SceneError>& errors);
  /// tags.json is optional: without it only the engine's own tags exist.
  bool ReadTags(std::vector<SceneError>& errors);
  const std::vector<std::string>& SceneNames() const { return sceneNames_; }
  const std::vector<std::string>& Tags() const { return tags_; }
  std::filesystem::path SceneFile(const std::string& sceneName) const;
  std::filesystem::path PrefabFile(const std::string& prefabName) const;
  std::filesystem::path IndexFile() const { return dir_ / "scenes.json"; }
  /// Where the pointers of every tree read here live: trees, like the file names their
  /// Sources name, live only as long as their Content.
  ContentArena& Arena() { return arena_; }

  /// A scene file read and expanded (cached by path).
  std::shared_ptr<const Tree> ReadScene(const std::filesystem::path& file);
  /// One prefab alone, its root as the only root (for checking prefabs no scene places).
  std::shared_ptr<const Tree> ReadPrefab(const std::string& name);

  /// The display name of a file: the path under the content folder as given.
  const std::string* FileName(const std::filesystem::path& file);

  // ---- used while reading ----------------------------------------------------------------
  enum class PrefabStatus { Ok, Missing, BadName, Cycle };
  struct PrefabLookup {
    PrefabStatus status = PrefabStatus::Ok;
    std::shared_ptr<const Tree> tree;  // the prefab read alone; null unless Ok
    std::string detail;                // the cycle, or the file that is missing
  };
  /// A prefab's tree, read on first use. `stack` holds the prefabs being read around this
  /// request, so a prefab that places itself (through others) is found.
  PrefabLookup Prefab(const std::string& name, std::vector<std::string>& stack);

 private:
  std::filesystem::path dir_;
  std::vector<std::string> sceneNames_;
  std::vector<std::string> tags_;
  std::set<std::string> fileNames_;
  ContentArena arena_;
  std::map<std::string, std::shared_ptr<const Tree>> scenes_;
  std::map<std::string, std::shared_ptr<const Tree>> prefabs_;  // by prefab name
};

/// Builds `tree` into `world`'s active scene inside one batch. With `activate` the active
/// objects awake and enable when the batch closes; without, nothing awakes (checking). With
/// any problem, the tree's or the build's, the built roots are deactivated and destroyed.
/// Returns every problem, each once, in the order found; `earlier` problems (of files the
/// tree depends on) count as the tree's own.
std::vector<SceneError> BuildTree(World& world, const Tree& tree, bool activate,
                                  const std::vector<SceneError>& earlier = {});

/// Drops repeated problems, keeping the first of each.
void Deduplicate(std::vector<SceneError>& errors);

using bw::json::PointerSegment;

}  // namespace bw::scenes::detail
