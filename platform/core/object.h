#pragma once
// Scene objects and components: the engine's object model.
//
// An Object has a name, a tag, an active flag, a static flag, a parent and ordered
// children, a transform (local position, rotation, scale) and components. Scripts are
// components. Objects belong to a World; create them with World::CreateObject and destroy
// them with Destroy (carried out at the end of the frame). Hold them with Ref<Object>.
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ref.h"
#include "platform/reflect/reflect.h"
#include "platform/time/routine.h"

namespace bw {

class World;
class Object;
struct Scene;
namespace physics {
class Collider;
struct Collision;
struct ControllerHit;
}  // namespace physics

class Component : public Identity {
 public:
  static constexpr const char* kClassName = "Component";
  static void Describe(reflect::ClassBuilder<Component>&) {}
  static const reflect::ClassInfo& StaticClass() { return reflect::BuildClass<Component>("Component"); }
  virtual const reflect::ClassInfo& GetClass() const { return StaticClass(); }
  const std::string& ClassName() const { return GetClass().name; }

  ~Component() override;

  // Scripts come from a pool of the engine's (see block_pool.h): those made one after another
  // sit side by side in memory, so a pass over many streams through it.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  // The unsized form: clang does not declare the sized aligned one unless sized deallocation
  // is switched on.
  static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
    ::operator delete(p, align);
  }

  /// The object this component is attached to; valid for the component's whole life.
  Object& GetObject() const { return *object_; }
  Object* operator->() const { return object_; }
  World& GetWorld() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  /// Enabled, and its object active in hierarchy.
  bool isActiveAndEnabled() const;
  bool IsDestroyRequested() const { return destroyRequested_; }

  template <class T>
  T* GetComponent() const;

  // ---- lifecycle callbacks, called by the frame loop -----------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // ---- contacts (also received while the component is disabled) --------------------------
  virtual void OnTriggerEnter(physics::Collider&) {}
  virtual void OnTriggerStay(physics::Collider&) {}
  virtual void OnTriggerExit(physics::Collider&) {}
  virtual void OnCollisionEnter(const physics::Collision&) {}
  virtual void OnCollisionStay(const physics::Collision&) {}
  virtual void OnCollisionExit(const physics::Collision&) {}
  virtual void OnParticleCollision(Object&) {}
  virtual void OnControllerColliderHit(const physics::ControllerHit&) {}

  // ---- routines and delayed calls --------------------------------------------------------
  /// Starts a routine owned by this component: its body runs at once up to its first wait.
  /// It ends when the object becomes inactive or is destroyed. On an inactive object it
  /// runs nothing and logs one line.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();
  /// Runs the declared handler `handler` once after `delaySec` of scaled time (0: next frame).
  void Invoke(std::string_view handler, float delaySec);
  void InvokeRepeating(std::string_view handler, float firstSec, float everySec);
  void CancelInvoke();
  void CancelInvoke(std::string_view handler);
  bool IsInvoking(std::string_view handler) const;

  /// Engine hook: the component's object was marked for destruction (physics leaves at once).
  virtual void OnDestroyRequested() {}

 protected:
  Component();

 private:
  friend class Object;
  friend class World;
  friend struct detail::Scheduler;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  unsigned frameCallbacks_ = reflect::kAllFrameCallbacks;  // which per-frame callbacks to dispatch
  bool started_ = false;
  bool enabledState_ = false;  // OnEnable delivered and no OnDisable since
  bool destroyRequested_ = false;
  bool startQueued_ = false;
  std::vector<uint64_t> routineIds_;  // running routines, in start order (the scheduler's)
  int invokeCount_ = 0;               // pending delayed calls
};

/// A script is a component; the alias keeps script headers readable.
using Script = Component;

class Object final : public Identity {
 public:
  ~Object() override;
  // Objects, too, come from a pool: a scene's objects sit side by side.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // ---- identity --------------------------------------------------------------------------
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  /// Assigning an undeclared tag logs an error and keeps the old tag.
  void SetTag(std::string_view tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  bool isStatic() const { return static_; }
  void SetStatic(bool on) { static_ = on; }
  World& GetWorld() const { return *world_; }
  Scene* scene() const { return scene_; }
  /// Slash path from the root: "Level1/Truck/Body".
  std::string Path() const;

  // ---- activation ------------------------------------------------------------------------
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activation callbacks run inside the call, in pre-order, for every object that changes.
  void SetActive(bool on);
  bool IsDestroyRequested() const { return destroyRequested_; }

  // ---- hierarchy -------------------------------------------------------------------------
  Object* parent() const { return parent_; }
  /// Keeps the world pose by default and appends as the last child; null makes it a root.
  void SetParent(Object* parent, bool worldPositionStays = true);
  Object& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  /// Out-of-range index: null and one log line.
  Object* GetChild(int index) const;
  const std::vector<Object*>& children() const { return children_; }
  /// Direct child by name, or a path walking down ("Arm/Bucket"); inactive ones included.
  Object* FindChild(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  bool IsChildOf(const Object& ancestor) const;  ///< itself counts

  // ---- transform -------------------------------------------------------------------------
  glm::vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    MarkTransformDirty();
  }
  glm::quat localRotation() const { return localRotation_; }
  void SetLocalRotation(glm::quat q);
  glm::vec3 localScale() const { return localScale_; }
  void SetLocalScale(glm::vec3 s) {
    localScale_ = s;
    MarkTransformDirty();
  }
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(glm::vec3 degrees);

  glm::vec3 position() const;
  void SetPosition(glm::vec3 world);
  glm::quat rotation() const;
  void SetRotation(glm::quat world);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(glm::vec3 degrees);
  glm::vec3 lossyScale() const;
  void SetPositionAndRotation(glm::vec3 p, glm::quat q);
  /// Where the local transform and its dirty flags lie (within 64 bytes from here), for
  /// engine services that fetch the memory of many objects ahead of a walk (tweens).
  const void* localTransformAt() const { return &localPosition_; }

  /// Changes whenever the world transform may have changed (this object's or an ancestor's
  /// write, a re-parent): equal numbers from two reads mean the same world pose and scale.
  uint32_t transformVersion() const {
    if (transformDirty_ & (kMatrixDirty | kRotationDirty)) RefreshWorldPose();  // else nothing to call
    return transformVersion_;
  }
  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 forward() const;
  glm::vec3 right() const;
  glm::vec3 up() const;
  glm::vec3 TransformPoint(glm::vec3 p) const;
  glm::vec3 InverseTransformPoint(glm::vec3 p) const;
  glm::vec3 TransformDirection(glm::vec3 d) const;
  glm::vec3 InverseTransformDirection(glm::vec3 d) const;
  /// In self space (default) the motion is rotated by the rotation; in world space it is not.
  void Translate(glm::vec3 motion, bool selfSpace = true);
  void Rotate(glm::vec3 eulerDegrees, bool selfSpace = true);
  void Rotate(glm::vec3 axis, float degrees, bool selfSpace = true);
  void LookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});

  // ---- components ------------------------------------------------------------------------
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    return static_cast<T&>(Attach(std::unique_ptr<Component>(new T(std::forward<Args>(args)...)),
                                  reflect::FrameCallbacksOf<T>()));
  }
  /// Adds a component of a registered class (scene files); awake/enable as for AddComponent.
  /// Null (and one log line) for a class that cannot be created.
  Component* AddComponent(const reflect::ClassInfo& cls);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// Self, then descendants in pre-order; inactive objects skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Object* c : children_)
      if (auto* t = c->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  /// Self, then ancestors upward; inactive objects skipped unless asked.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Object* o = this; o; o = o->parent_) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Component;
  Object(World& world, std::string name);
  Component& Attach(std::unique_ptr<Component> component, unsigned frameCallbacks);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Object* c : children_) c->CollectInChildren(out, includeInactive);
  }
  void UpdateActiveInHierarchy(bool parentActive);
  // World transforms are cached and recomputed on the first read after a write to this object
  // or an ancestor (a local write or a re-parent marks the subtree). A clean object has clean
  // ancestors, so a subtree whose top is already marked needs no walk. The local matrix is kept
  // too: when only an ancestor moved (a vehicle carrying a ten-level arm), a child's world matrix
  // is one product.
  enum : uint8_t {
    kMatrixDirty = 1,
    kRotationDirty = 2,
    kScaleDirty = 4,
    kInverseDirty = 8,
    kAllDirty = 15,  // every world value
    kLocalDirty = 16,
  };
  /// After a write to this object's own local transform (or its parent link).
  void MarkTransformDirty() {
    transformDirty_ |= kLocalDirty;
    MarkWorldDirty();
  }
  void MarkWorldDirty() {
    if ((transformDirty_ & kAllDirty) != kAllDirty) MarkSubtreeDirty();
  }
  void MarkSubtreeDirty();
  const glm::mat4& WorldMatrix() const;
  const glm::quat& WorldRotation() const;
  void RefreshWorldPose() const;
  const glm::mat4& InverseWorldMatrix() const;

  World* world_;
  Scene* scene_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool static_ = false;
  bool destroyRequested_ = false;
  bool survivor_ = false;
  bool removed_ = false;  // destroyed root awaiting removal from its root list
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable uint8_t transformDirty_ = kAllDirty | kLocalDirty;
  mutable uint32_t transformVersion_ = 0;  // bumped at every recomputation
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 lossyScale_{1.0f};
  mutable glm::mat4 worldMatrix_{1.0f};
  mutable glm::mat4 localMatrix_{1.0f};  // kept for objects with a parent
  mutable glm::mat4 inverseWorldMatrix_{1.0f};
};

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

namespace reflect {
template <class T>
std::optional<std::string> FieldTraits<Ref<T>>::Assign(Ref<T>& f, const Value& v, const Resolver& r) {
  Identity* out = nullptr;
  std::function<Identity*(Object&)> pick;
  const char* what = "object";
  if constexpr (std::is_same_v<T, Object>) {
    pick = [](Object& o) -> Identity* { return &o; };
  } else {
    pick = [](Object& o) -> Identity* { return o.GetComponent<T>(); };
    what = T::kClassName;
  }
  if (auto e = ResolveLink(out, v, r, pick, what)) return e;
  f = static_cast<T*>(out);
  return std::nullopt;
}
}  // namespace reflect

}  // namespace bw
