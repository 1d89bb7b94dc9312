/*
 * Implements the objects of a scene tree and the components attached to them: memory, activation,
 * parenting, transforms and attachment. An object's own position, rotation and scale are stored
 * locally; the world matrix, its inverse, the world rotation and the world scale are caches that
 * changes mark dirty and const getters rebuild on demand, climbing through the parents. Changes of
 * activation and structure are reported to the World, whose batch depth decides whether waking
 * happens at once. Components reach the World through their object and pass coroutines and timed
 * calls to its scheduler, so Attach must come first.
 */
#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/core/impl/block_pool.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/time/impl/scheduler.h"

namespace bw {

// ---- Component --------------------------------------------------------------------------

namespace {
using ComponentPool = detail::BlockPool<16, 64>;  // scripts up to 1 KiB pooled
using ObjectPool = detail::BlockPool<16, 32>;
// Never destroyed: objects and scripts may be freed at exit, after static destructors.
ComponentPool& ComponentBlocks() {
  // Built at first use, so an allocation made during another file's static initialisation already
  // finds the pool.
  static ComponentPool* pool = new ComponentPool;
  return *pool;
}
ObjectPool& ObjectBlocks() {
  static ObjectPool* pool = new ObjectPool;
  return *pool;
}
}  // namespace

// Derived scripts inherit these operators, so size is that of the whole script, not of Component.
void* Component::operator new(std::size_t size) { return ComponentBlocks().Get(size); }
void Component::operator delete(void* p, std::size_t size) noexcept { ComponentBlocks().Put(p, size); }
void* Object::operator new(std::size_t size) { return ObjectBlocks().Get(size); }
void Object::operator delete(void* p, std::size_t size) noexcept { ObjectBlocks().Put(p, size); }

Component::Component() = default;
Component::~Component() = default;

// Attach sets object_ after construction, so a script's constructor must not call this or anything
// that goes through the World.
World& Component::GetWorld() const { return *object_->world_; }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  World& w = GetWorld();
  w.dispatchDirty_ = true;
  // The flag is stored in any case, but callbacks run only for an awake component on an active
  // object. For one not yet awake, Attach reads enabled_ after Awake.
  if (!awoken_ || destroyRequested_ || !object_->activeInHierarchy_) return;
  if (on)
    w.Enable(*this);
  else
    w.Disable(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy_; }

RoutineHandle Component::StartCoroutine(Routine routine) {
  return GetWorld().scheduler().Start(*this, std::move(routine));
}
void Component::StopCoroutine(RoutineHandle handle) { GetWorld().scheduler().Stop(handle.id); }
void Component::StopAllCoroutines() { GetWorld().scheduler().StopAll(*this); }
void Component::Invoke(std::string_view handler, float delaySec) {
  if (destroyRequested_) return;
  GetWorld().scheduler().Invoke(*this, handler, delaySec, 0, false);
}
void Component::InvokeRepeating(std::string_view handler, float firstSec, float everySec) {
  if (destroyRequested_) return;
  GetWorld().scheduler().Invoke(*this, handler, firstSec, everySec, true);
}
void Component::CancelInvoke() { GetWorld().scheduler().CancelInvoke(*this, {}, true); }
void Component::CancelInvoke(std::string_view handler) {
  GetWorld().scheduler().CancelInvoke(*this, handler, false);
}
bool Component::IsInvoking(std::string_view handler) const {
  return GetWorld().scheduler().IsInvoking(*this, handler);
}

// ---- Object: identity, activation, hierarchy --------------------------------------------

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {}
Object::~Object() = default;

void Object::SetTag(std::string_view tag) {
  if (!world_->IsTagDeclared(tag)) {
    log::Line("Tag: \"" + std::string(tag) + "\" is not a declared tag; '" + Path() + "' keeps \"" + tag_ +
              "\"");
    return;
  }
  tag_ = tag;
}

std::string Object::Path() const {
  std::string path = name_;
  for (const Object* p = parent_; p; p = p->parent_) path = p->name_ + "/" + path;
  return path;
}

void Object::SetActive(bool on) {
  // Compares the object's own switch, not its effective state: under an inactive parent the switch
  // still changes, and UpdateActiveInHierarchy then finds nothing to report.
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (world_->batchDepth_ > 0 && !activeInHierarchy_ && on) return;  // the batch activates it at its end
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged state ends the walk. If A is switched off above B, which is already off, B
  // returns here and its children are not notified a second time.
  if (now == activeInHierarchy_) return;
  // Stored before the notification, so callbacks already see the new state. The children below get
  // the current field rather than now, because a callback may have switched this object again.
  activeInHierarchy_ = now;
  world_->dispatchDirty_ = true;
  world_->NotifyActivation(*this, now);
  // Callbacks may re-parent children; walk a copy, and only those still ours.
  std::vector<Object*> kids = children_;
  for (Object* c : kids)
    if (c->parent_ == this) c->UpdateActiveInHierarchy(activeInHierarchy_);
}

Object& Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

Object* Object::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    log::Line("GetChild: index " + std::to_string(index) + " out of range on '" + Path() + "' (" +
              std::to_string(childCount()) + " children)");
    return nullptr;
  }
  return children_[index];
}

// Takes a path relative to this object, without its own name: "Arm/Scoop" looks for a direct child
// Arm, then for Scoop directly below it. The first sibling with a matching name is taken and there
// is no going back: if a second Arm holds the Scoop, the result is null.
Object* Object::FindChild(std::string_view path) const {
  const Object* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (Object* c : at->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path leaves at on this object, which counts as not found. Any other result came from
  // a children_ list of non-const pointers, so the cast only restores what the walk added.
  return const_cast<Object*>(at == this ? nullptr : at);
}

int Object::GetSiblingIndex() const {
  // Siblings live in one of three lists: the parent's children, the scene's roots, or the World's
  // survivors for a parentless object without a scene.
  const std::vector<Object*>* list = nullptr;
  if (parent_)
    list = &parent_->children_;
  else if (scene_)
    list = &scene_->roots;
  else
    list = &world_->survivors_;
  auto it = std::find(list->begin(), list->end(), this);
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void Object::SetSiblingIndex(int index) {
  std::vector<Object*>* list = parent_ ? &parent_->children_ : scene_ ? &scene_->roots : &world_->survivors_;
  auto it = std::find(list->begin(), list->end(), this);
  if (it == list->end()) return;
  list->erase(it);
  // Clamped after the erase, so the index means the final place. With A B C D, moving A to 2
  // leaves B C D and inserts before D, giving B C A D; an index of 99 becomes 3, the end.
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, this);
  world_->StructureChanged();
}

// An object counts as a child of itself, so SetParent also refuses to make an object its own
// parent.
bool Object::IsChildOf(const Object& ancestor) const {
  for (const Object* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

void Object::SetParent(Object* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this)) {
    log::Line("SetParent: '" + parent->Path() + "' is below '" + Path() + "'; not re-parented");
    return;
  }
  // Pose and survivor state both depend on the old parent chain, so they must be read before the
  // detach.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();
  const bool wasSurvivor = root().survivor_;
  world_->DetachFromParentOrScene(*this);
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(this);
  } else if (wasSurvivor) {
    survivor_ = true;  // a child taken off a survivor stays alive across loads
    world_->survivors_.push_back(this);
  } else {
    Scene* s = scene_ ? scene_ : &world_->ActiveScene();
    s->roots.push_back(this);
  }
  // Must choose the same home as the branches above, or scene_ would disagree with the list that
  // holds the object. Survivors have no scene.
  Scene* newScene = parent ? parent->scene_
                           : (survivor_ ? nullptr
                              : scene_  ? scene_
                                        : &world_->ActiveScene());
  // The whole subtree moves along, so each descendant gets the new scene too.
  std::vector<Object*> stack{this};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->scene_ = newScene;
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
  MarkTransformDirty();
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // Divides the parent's scale out again: world scale 6 under a parent of 2 gives local 3. An
    // axis where the parent's scale is 0 cannot be divided and keeps the world value.
    const glm::vec3 parentScale = parent ? parent->lossyScale() : glm::vec3(1.0f);
    SetLocalScale(glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                            parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                            parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z));
  }
  world_->StructureChanged();
  // During a batch an inactive object is left for the batch to activate, but an active one can
  // still be switched off at once by an inactive new parent.
  if (world_->batchDepth_ == 0 || activeInHierarchy_)
    UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
}

// ---- Object: transform ------------------------------------------------------------------

void Object::MarkSubtreeDirty() {
  // This object's local matrix may be stale as well, so every bit is set. The children's local
  // values are unchanged; only what they inherit is out of date.
  transformDirty_ |= kAllDirty;
  for (Object* c : children_) c->MarkWorldDirty();
}

namespace {
// glm's matrix products written out in glm's own order of operations, so every result is the
// same to the bit: glm's own make a call per column operation in an optimised build, and a deep
// chain's world matrices (an excavator's scoop, ten levels down) were a large part of a physics
// step. A column at a time in four-float vectors: each lane does exactly the scalar sum
// a[i]·b0 + a[4+i]·b1 + a[8+i]·b2 + a[12+i]·b3 from the left (the compiler would not vectorise
// the scalar loop itself, as `out` may alias an input). Matrices are column-major, 16 floats.
typedef float Float4 __attribute__((vector_size(16)));

Float4 Load4(const float* p) {
  // Copied because a matrix's floats need not be aligned to 16 bytes, which a direct vector load
  // would assume.
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
Float4 Splat(float x) { return Float4{x, x, x, x}; }

void Multiply(const float* a, const float* b, float* out) {
  const Float4 a0 = Load4(a), a1 = Load4(a + 4), a2 = Load4(a + 8), a3 = Load4(a + 12);
  // All four columns are finished before out is written, so out may be the same matrix as a or b.
  Float4 columns[4];
  for (int j = 0; j < 4; ++j) {
    const float* bj = b + 4 * j;
    columns[j] = a0 * Splat(bj[0]) + a1 * Splat(bj[1]) + a2 * Splat(bj[2]) + a3 * Splat(bj[3]);
  }
  std::memcpy(out, columns, sizeof columns);
}

// glm::translate(mat4(1), p) * mat4_cast(q) * glm::scale(mat4(1), s).
glm::mat4 LocalMatrix(glm::vec3 p, const glm::quat& q, glm::vec3 s) {
  const glm::mat4 identity(1.0f);
  const float* id = glm::value_ptr(identity);
  glm::mat4 t(1.0f), scale(1.0f), tr, local;
  float* tp = glm::value_ptr(t);
  float* sp = glm::value_ptr(scale);
  // For p = (2, 3, 4) floats 12 to 15 of t become 2, 3, 4, 1; for s = (5, 6, 7) the diagonal of
  // scale becomes 5, 6, 7, 1. The products with zero stay in to keep glm's exact result.
  for (int i = 0; i < 4; ++i) {
    tp[12 + i] = id[i] * p.x + id[4 + i] * p.y + id[8 + i] * p.z + id[12 + i];
    for (int j = 0; j < 3; ++j) sp[4 * j + i] = id[4 * j + i] * s[j];
  }
  const glm::mat4 r = glm::mat4_cast(q);
  Multiply(tp, glm::value_ptr(r), glm::value_ptr(tr));
  Multiply(glm::value_ptr(tr), sp, glm::value_ptr(local));
  return local;
}

// glm's m * vec4(p, 1), its pairwise sums kept (lane i: (m[i]·x + m[4+i]·y) + (m[8+i]·z + m[12+i]·1)).
glm::vec3 TransformedPoint(const glm::mat4& matrix, glm::vec3 p) {
  const float* m = glm::value_ptr(matrix);
  const Float4 sum = (Load4(m) * Splat(p.x) + Load4(m + 4) * Splat(p.y)) +
                     (Load4(m + 8) * Splat(p.z) + Load4(m + 12) * Splat(1.0f));
  return {sum[0], sum[1], sum[2]};
}
}  // namespace

const glm::mat4& Object::WorldMatrix() const {
  // Rebuilds the parent first by recursion, then reuses localMatrix_ unless a local value changed.
  // A root never fills localMatrix_ yet clears kLocalDirty below, so gaining a parent must set
  // that bit again.
  if (transformDirty_ & kMatrixDirty) {
    if (!parent_) {
      worldMatrix_ = LocalMatrix(localPosition_, localRotation_, localScale_);
    } else {
      if (transformDirty_ & kLocalDirty)
        localMatrix_ = LocalMatrix(localPosition_, localRotation_, localScale_);
      Multiply(glm::value_ptr(parent_->WorldMatrix()), glm::value_ptr(localMatrix_),
               glm::value_ptr(worldMatrix_));
    }
    transformDirty_ &= ~(kMatrixDirty | kLocalDirty);
    // Counts rebuilds, not setter calls: a change shows up only once a getter has refreshed the
    // cache. One move can add two, one here and one in WorldRotation, so compare versions for
    // equality only.
    ++transformVersion_;
  }
  return worldMatrix_;
}

void Object::RefreshWorldPose() const {
  WorldMatrix();
  WorldRotation();
}

const glm::mat4& Object::InverseWorldMatrix() const {
  if (transformDirty_ & kInverseDirty) {
    inverseWorldMatrix_ = glm::inverse(WorldMatrix());
    transformDirty_ &= ~kInverseDirty;
  }
  return inverseWorldMatrix_;
}

const glm::quat& Object::WorldRotation() const {
  if (transformDirty_ & kRotationDirty) {
    // Composed from quaternions rather than taken from the world matrix, so scale and mirroring in
    // the parents do not distort it.
    worldRotation_ = parent_ ? parent_->WorldRotation() * localRotation_ : localRotation_;
    transformDirty_ &= ~kRotationDirty;
    ++transformVersion_;
  }
  return worldRotation_;
}

void Object::SetLocalRotation(glm::quat q) {
  localRotation_ = glm::normalize(q);
  MarkTransformDirty();
}
glm::vec3 Object::localEulerAngles() const { return math::EulerAngles(localRotation_); }
void Object::SetLocalEulerAngles(glm::vec3 degrees) {
  localRotation_ = math::Euler(degrees);
  MarkTransformDirty();
}

glm::mat4 Object::localToWorldMatrix() const { return WorldMatrix(); }
glm::mat4 Object::worldToLocalMatrix() const { return InverseWorldMatrix(); }

glm::vec3 Object::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}
void Object::SetPosition(glm::vec3 world) {
  // Uses only the parent's inverse. Under an unrotated parent at x = 10 with scale 2, world x = 16
  // is stored as (16 - 10) / 2 = 3.
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  MarkTransformDirty();
}
glm::quat Object::rotation() const { return WorldRotation(); }
void Object::SetRotation(glm::quat world) {
  // World rotation is parent * local, so the parent's inverse goes on the left. Normalising stops
  // rounding errors from building up over repeated turns.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->WorldRotation()) * world : world);
  MarkTransformDirty();
}
glm::vec3 Object::eulerAngles() const { return math::EulerAngles(rotation()); }
void Object::SetEulerAngles(glm::vec3 degrees) { SetRotation(math::Euler(degrees)); }
void Object::SetPositionAndRotation(glm::vec3 p, glm::quat q) {
  SetPosition(p);
  SetRotation(q);
}

glm::vec3 Object::lossyScale() const {
  // Exact where no rotation intervenes; otherwise the length of each world axis.
  if (!parent_) return localScale_;
  if (transformDirty_ & kScaleDirty) {
    const glm::mat4& m = WorldMatrix();
    glm::vec3 s(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
    // Axis lengths are never negative, so the sign comes from the product of scales up the chain:
    // without rotation, parent x = -2 and local x = 3 give length 6 and product -6, hence -6.
    const glm::vec3 product = parent_->lossyScale() * localScale_;
    for (int i = 0; i < 3; ++i)
      if (product[i] < 0) s[i] = -s[i];
    lossyScale_ = s;
    transformDirty_ &= ~kScaleDirty;
  }
  return lossyScale_;
}

glm::vec3 Object::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Object::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Object::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Object::TransformPoint(glm::vec3 p) const { return TransformedPoint(WorldMatrix(), p); }
glm::vec3 Object::InverseTransformPoint(glm::vec3 p) const {
  return TransformedPoint(InverseWorldMatrix(), p);
}
// Directions are only rotated: position and scale have no effect, and the length is kept.
// TransformPoint applies all three.
glm::vec3 Object::TransformDirection(glm::vec3 d) const { return rotation() * d; }
glm::vec3 Object::InverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }

void Object::Translate(glm::vec3 motion, bool selfSpace) {
  // A self-space motion is turned but not scaled, so one unit is one world unit even under a
  // scaled parent.
  SetPosition(position() + (selfSpace ? rotation() * motion : motion));
}
void Object::Rotate(glm::vec3 eulerDegrees, bool selfSpace) {
  const glm::quat e = math::Euler(eulerDegrees);
  if (selfSpace) {
    // Multiplying on the right turns about the object's own axes; the world-space branch
    // multiplies on the left to turn about the world's axes.
    localRotation_ = glm::normalize(localRotation_ * e);
    MarkTransformDirty();
  } else {
    SetRotation(e * rotation());
  }
}
void Object::Rotate(glm::vec3 axis, float degrees, bool selfSpace) {
  const glm::quat e = math::AngleAxis(degrees, axis);
  if (selfSpace) {
    localRotation_ = glm::normalize(localRotation_ * e);
    MarkTransformDirty();
  } else {
    SetRotation(e * rotation());
  }
}
void Object::LookAt(glm::vec3 target, glm::vec3 worldUp) {
  SetRotation(math::LookRotation(target - position(), worldUp));
}

// ---- Object: components -----------------------------------------------------------------

Component& Object::Attach(std::unique_ptr<Component> component, unsigned frameCallbacks) {
  // The reference stays valid after the move below, since the vector takes over the pointer and
  // the component itself does not move.
  Component& c = *component;
  c.object_ = this;
  c.frameCallbacks_ = frameCallbacks;
  components_.push_back(std::move(component));
  world_->StructureChanged();
  // In a batch or on an inactive object the component is only stored here, without Awake.
  if (world_->batchDepth_ == 0 && activeInHierarchy_ && !destroyRequested_) {
    c.awoken_ = true;
    World::Guard(c, "Awake", [&] { c.Awake(); });
    // Checked afresh because Awake may have disabled the component, deactivated the object or
    // asked for destruction.
    if (c.enabled_ && activeInHierarchy_ && !c.destroyRequested_) world_->Enable(c);
  }
  // A component added to an object already marked for destruction, even by its own Awake, shares
  // that mark.
  if (destroyRequested_) c.destroyRequested_ = true;
  return c;
}

Component* Object::AddComponent(const reflect::ClassInfo& cls) {
  if (!cls.create) {
    log::Line("AddComponent: class " + cls.name + " cannot be created");
    return nullptr;
  }
  return &Attach(cls.create(), cls.frameCallbacks);
}

}  // namespace bw
