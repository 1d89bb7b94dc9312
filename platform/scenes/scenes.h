#pragma once
// Scene files, the scene list, and loading scenes by name or build position, at once or in
// the background.
//
//   auto& scenes = world.Service<bw::scenes::SceneService>();   // becomes the world's scene builder
//   if (!scenes.LoadContent("content")) return 1;                // reads scenes.json and tags.json
//   scenes.LoadScene(0);                                          // built at this frame's scene switch
//
//   bw::scenes::AsyncOperation& op = scenes.LoadSceneAsync("GamePlay");
//   op.allowActivation = false;      // progress: 0 now, 0.9 from the next frame; held at 0.9
//   ...                              // later: op.allowActivation = true; the switch follows
//
// A scene file is read, its prefabs and repeats expanded, then every object is built inside
// one batch: fields and links are set before any object awakes, and the active objects
// awake and enable in pre-order when the batch closes. A file with any problem builds
// nothing: every problem is gathered and reported with the file, the JSON pointer of the
// offending value and the reason. Format: docs/content.md.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace bw::scenes {

namespace detail {
class Content;
}

/// One problem of a content file.
struct SceneError {
  std::string file;    ///< as found under the content folder: "content/scenes/GamePlay.json"
  std::string where;   ///< JSON pointer of the offending value: "/objects/3/components/1/speed"; may be empty
  std::string reason;  ///< "expected a number, found \"fast\""
  /// "content/scenes/GamePlay.json at /objects/3/components/1/speed: expected a number, ..."
  std::string Text() const;
  bool operator==(const SceneError&) const = default;
};

/// A background scene load. Owned by the SceneService; the reference stays valid as long as
/// the World lives.
class AsyncOperation {
 public:
  /// 0 in the frame of the request, 0.9 from the next frame on (the file is read and only
  /// waits for activation), 1 once the scene has been switched in.
  float progress() const { return progress_; }
  /// True from the scene switch that brought the scene in.
  bool isDone() const { return isDone_; }
  /// While false the load waits at progress 0.9. Default true: the switch happens in the
  /// first frame that has progress 0.9, at the scene-switch point. Set it before the late
  /// update of a frame for the switch to happen in that frame.
  bool allowActivation = true;
  /// The scene's build position; -1 for a request that named no listed scene (such an
  /// operation never progresses).
  int buildIndex() const { return buildIndex_; }

 private:
  friend class SceneService;
  enum class State { Waiting, Ready, Activating, Done, Dropped };
  State state_ = State::Waiting;
  int buildIndex_ = -1;
  uint64_t requestFrame_ = 0;
  float progress_ = 0.0f;
  bool isDone_ = false;
};

/// The World service that owns the scene list and builds scenes on request. Creating it
/// installs it as the World's scene builder.
class SceneService {
 public:
  explicit SceneService(World& world);
  ~SceneService();
  SceneService(const SceneService&) = delete;
  SceneService& operator=(const SceneService&) = delete;

  /// Reads `contentDir`/scenes.json (the build's scene list) and `contentDir`/tags.json (the
  /// declared tags, declared on the World at once). Returns false and logs one line per
  /// problem when either cannot be read; the previous content, if any, is then kept.
  bool LoadContent(const std::filesystem::path& contentDir);

  /// Loads a listed scene at this frame's scene-switch point: every object but the ones kept
  /// across loads is destroyed, then the scene is built. An unknown name or position logs
  /// one line and nothing happens. Several requests in one frame: the last wins.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  /// Starts a background load (see AsyncOperation). The file is read in the requesting
  /// frame. An unknown name logs one line and returns an operation that never progresses.
  /// A background load still waiting when another scene switch happens is dropped: it stays
  /// at 0.9 and never completes.
  AsyncOperation& LoadSceneAsync(std::string_view name);
  AsyncOperation& LoadSceneAsync(int buildIndex);

  /// Validates a whole content tree (see the free function CheckContent).
  static std::vector<SceneError> CheckContent(const std::filesystem::path& contentDir);

  /// The scene list, in build order; empty before LoadContent.
  const std::vector<std::string>& SceneNames() const;
  /// Build position of a listed scene, or -1.
  int BuildIndexOf(std::string_view name) const;
  /// The problems of the last scene build (empty when it went well).
  const std::vector<SceneError>& LastErrors() const { return lastErrors_; }

 private:
  bool Build(World& world, const SceneLoadRequest& request);
  void AdvanceOperations();
  void ActivateOperations();
  AsyncOperation& NewOperation(int buildIndex);
  std::filesystem::path SceneFile(int buildIndex) const;

  World& world_;
  std::unique_ptr<detail::Content> content_;
  std::vector<std::unique_ptr<AsyncOperation>> operations_;
  std::vector<SceneError> lastErrors_;
  World::HookId inputHook_ = 0, activationHook_ = 0;
};

/// Reads every listed scene, every other scene file in `contentDir`/scenes and every prefab
/// in `contentDir`/prefabs that no scene places, builds each in a scratch World (no script
/// callback runs), and returns every problem: bad JSON, unknown classes, fields and tags,
/// wrong types, dangling links, bindings to missing handlers, missing or cyclic prefabs,
/// bad repeats, and problems of scenes.json and tags.json. Empty when all is well.
/// `inspect`, when given, sees each scene or prefab built without problems before it is
/// unloaded: for checks of what was built rather than of the text.
struct BuiltContent {
  const std::filesystem::path& file;
  /// Each root built, and whether the file has it start shown (every root is hidden while
  /// checking, so that no script runs).
  std::vector<std::pair<const Object*, bool>> roots;
};
using BuiltContentInspector = std::function<void(const BuiltContent& built)>;
std::vector<SceneError> CheckContent(const std::filesystem::path& contentDir,
                                     const BuiltContentInspector& inspect = {});

/// Reads the scene file `file` (prefabs from `contentDir`/prefabs) and builds it into `world`
/// as a new scene; the tags of `contentDir`/tags.json are declared first. On success its
/// active objects have awoken and enabled before this returns; with any problem nothing of
/// it stays (its objects never awake and are gone at the next destruction point) and every
/// problem is returned. For tests, tools and benchmarks; the game goes through SceneService.
std::vector<SceneError> BuildSceneFile(World& world, const std::filesystem::path& contentDir,
                                       const std::filesystem::path& file, std::string sceneName = "Untitled",
                                       int buildIndex = -1);

}  // namespace bw::scenes
