#pragma once
// The World owns every scene object and runs the frame loop.
//
// One World is current at a time (the engine's own service, set by its constructor); the
// free functions of platform/core/engine.h and platform/time/time.h reach it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/object.h"

namespace bw {

/// A loaded scene: its name, its build position and its root objects in file order.
struct Scene {
  std::string name;
  int buildIndex = -1;
  std::vector<Object*> roots;
};

/// Points of the frame where engine services (physics, UI, tweens, clips ...) hook in.
enum class Phase {
  Input,          // 1: sample input
  FixedSimulate,  // 4: inside each fixed step, after fixed updates: simulate and send contacts
  UiEvents,       // 6
  Tweens,         // 8
  Clips,          // 10: clip players, particles
  SceneSwitch,    // 14 (handled by the world itself; hooks run after a switch)
  Render,         // 15
  EndOfFrame,     // 16, before routines waiting for the end of the frame
};

/// A requested scene load, carried out by the scene service at the scene-switch point.
struct SceneLoadRequest {
  std::string name;
  int buildIndex = -1;  // used when name is empty
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world scripts talk to. Set by the newest World; restored when it is destroyed.
  static World& Current();
  static World* CurrentOrNull();

  // ---- objects ---------------------------------------------------------------------------
  /// A new active object, last root of the active scene or last child of `parent`.
  Object& CreateObject(std::string name, Object* parent = nullptr);
  /// Marks for destruction at the first destruction point at least `delaySec` from now.
  void Destroy(Object* object, float delaySec = 0);
  void Destroy(Component* component, float delaySec = 0);
  /// Keeps a root object (and its children) alive across scene loads.
  void DontDestroyOnLoad(Object* object);
  /// Copies a hierarchy: components with their configured fields, links inside remapped.
  Object* Instantiate(const Object& original, Object* parent = nullptr);
  Object* Instantiate(const Object& original, glm::vec3 position, glm::quat rotation,
                      Object* parent = nullptr);

  // ---- finding (active objects only, scene order) ----------------------------------------
  /// By name, or by path "A/B" (A at any depth) or "/A/B" (A a root).
  Object* Find(std::string_view nameOrPath) const;
  Object* FindWithTag(std::string_view tag) const;
  std::vector<Object*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType() const {
    T* found = nullptr;
    VisitActive([&](Object& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    VisitActive([&](Object& o) {
      for (auto* c : o.GetComponents<T>()) out.push_back(c);
      return true;
    });
    return out;
  }
  /// Every loaded object in scene order, inactive ones included; return false to stop.
  void VisitAll(const std::function<bool(Object&)>& visit) const;
  void VisitActive(const std::function<bool(Object&)>& visit) const;
  /// Changes whenever the object tree changes: an object made, re-parented, re-ordered or
  /// destroyed, a component added or removed, a scene unloaded. What is derived from the tree
  /// alone (the UI's canvases) may be kept while it stays the same.
  uint64_t structureVersion() const { return structureVersion_; }

  // ---- tags ------------------------------------------------------------------------------
  void DeclareTag(std::string tag);
  bool IsTagDeclared(std::string_view tag) const;

  // ---- scenes ----------------------------------------------------------------------------
  Scene& CreateScene(std::string name, int buildIndex);
  Scene& ActiveScene();
  const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
  /// Carried out at the scene-switch point of this frame; the last request wins.
  void RequestSceneLoad(SceneLoadRequest request);
  /// The scene service that builds a scene on request; returns false when it cannot.
  using SceneBuilder = std::function<bool(World&, const SceneLoadRequest&)>;
  void SetSceneBuilder(SceneBuilder builder) { sceneBuilder_ = std::move(builder); }
  /// Destroys every object except the survivors and their scenes, at once (a scene switch).
  void UnloadScenes();

  // ---- construction without lifecycle (scene loading, copies) ----------------------------
  /// While a batch is open, new objects and components are built but do not awake; closing
  /// the batch awakes and enables the active ones in pre-order.
  void BeginBatch();
  void EndBatch();

  // ---- time ------------------------------------------------------------------------------
  /// Runs one frame. `realDelta` is the measured frame time (headless: exactly 1/60).
  void Step(double realDelta);
  float deltaTime() const;
  float unscaledDeltaTime() const { return static_cast<float>(realDelta_); }
  float time() const;  ///< "now": the fixed step's time inside a fixed step
  double timeDouble() const { return inFixedStep_ ? fixedTime_ : gameTime_; }
  float unscaledTime() const { return static_cast<float>(realTime_); }
  double realTimeDouble() const { return realTime_; }
  float fixedDeltaTime() const { return kFixedDelta; }
  float timeScale() const { return timeScale_; }
  /// Any value >= 0; takes effect with the next frame's delta.
  void SetTimeScale(float scale);
  uint64_t frameCount() const { return frame_; }
  bool InFixedStep() const { return inFixedStep_; }
  /// The first frame in which a wait or delayed call registered now may run: the next
  /// frame from inside a frame, the coming one from between frames.
  uint64_t NextFrameForWaits() const { return inFrame_ ? frame_ + 1 : frame_; }
  static constexpr float kFixedDelta = 0.02f;
  static constexpr double kMaxDelta = 1.0 / 3.0;

  // ---- services --------------------------------------------------------------------------
  /// An engine service of this world, created on first use as S(World&).
  template <class S>
  S& Service() {
    auto it = services_.find(typeid(S));
    if (it == services_.end()) {
      auto holder = std::make_shared<S>(*this);
      S* raw = holder.get();
      services_.emplace(typeid(S), std::shared_ptr<void>(holder, raw));
      serviceOrder_.push_back(services_.at(typeid(S)));
      return *raw;
    }
    return *static_cast<S*>(it->second.get());
  }
  template <class S>
  S* FindService() const {
    auto it = services_.find(typeid(S));
    return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
  }
  using HookId = uint64_t;
  HookId AddHook(Phase phase, std::function<void()> hook);
  void RemoveHook(HookId id);

  /// Runs one script callback with fault containment: an exception ends only that callback,
  /// with one log line naming the script and the callback.
  static void Guard(const Component& c, const char* callback, const std::function<void()>& body);

  detail::Scheduler& scheduler() { return *scheduler_; }

 private:
  friend class Object;
  friend class Component;
  friend struct detail::Scheduler;

  void NotifyActivation(Object& o, bool nowActive);
  void Enable(Component& c);
  void Disable(Component& c);
  void RunStartPoint();
  void RunPhase(const std::vector<Component*>& list, void (Component::*callback)(), const char* name);
  void RunHooks(Phase phase);
  void RunDestructionPoint();
  void DestroyNow(Object& o);
  void FlushGraveyard();
  void DestroyComponentNow(Component& c);
  void MarkDestroyRequested(Object& o);
  void MarkDestroyRequested(Component& c);
  void SwitchScene();
  void RebuildDispatchList();
  void DetachFromParentOrScene(Object& o);
  void VisitObject(Object& o, const std::function<bool(Object&)>& visit, bool activeOnly, bool& go) const;

  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<Object*> survivors_;
  std::unordered_map<const Object*, std::unique_ptr<Object>> owned_;
  // Destroyed objects wait here until the end of the destruction point, so that root lists
  // are compacted once instead of erased from per object (which is quadratic).
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::unordered_set<std::string> tags_;
  SceneBuilder sceneBuilder_;
  std::optional<SceneLoadRequest> pendingLoad_;

  struct DestroyRequest {
    ObjectId target;
    double due;
    bool isObject;
  };
  std::vector<DestroyRequest> destroyRequests_;
  std::vector<ObjectId> startQueue_;
  // Started, enabled components of active objects in scene order, one list per frame callback,
  // holding only the components whose class overrides that callback.
  std::vector<Component*> fixedUpdateList_, updateList_, lateUpdateList_;
  bool dispatchDirty_ = true;
  uint64_t structureVersion_ = 0;
  void StructureChanged() {
    dispatchDirty_ = true;
    ++structureVersion_;
  }
  int batchDepth_ = 0;
  std::vector<Object*> batchRoots_;

  struct Hook {
    HookId id;
    Phase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  HookId nextHook_ = 1;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;  // destroyed in reverse creation order

  double gameTime_ = 0, realTime_ = 0, fixedTime_ = 0;
  uint64_t fixedSteps_ = 0;
  double scaledDelta_ = 0, realDelta_ = 0;
  float timeScale_ = 1.0f;
  uint64_t frame_ = 0;
  bool inFixedStep_ = false;
  bool inFrame_ = false;
  std::unique_ptr<detail::Scheduler> scheduler_;
  World* previous_ = nullptr;
};

}  // namespace bw
