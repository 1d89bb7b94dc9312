#pragma once
// Private to platform/physics and platform/vehicles: the Bullet world behind PhysicsWorld.
//
// Mapping. Every Bullet collision object carries a Proxy as its user pointer, every shape the
// ColliderImpl it was made for:
// - a body (Rigidbody in the world) is one btRigidBody whose shape is its solid colliders:
//   the collider's own shape when it is alone and centred on the body, else a compound;
// - a trigger, a static solid collider and a character controller are each a stand-alone
//   btCollisionObject; a trigger of a body follows the body;
// - a body with no solid collider gets a small placeholder sphere that pairs with nothing.
// Contacts are tracked per pair of colliders (not Bullet objects) from the manifolds Bullet
// leaves after each step.
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace bw::physics::detail {

enum class Kind : uint8_t { Static, Kinematic, Dynamic };
enum class Role : uint8_t { None, StaticSolid, Trigger, BodyChild, Character };
enum class State : uint8_t { Out, Pending, In };
enum class Category : uint8_t { None, Trigger, Collision };

struct ColliderImpl;
struct BodyImpl;

/// The user pointer of every Bullet collision object we make.
struct Proxy {
  ColliderImpl* collider = nullptr;  // a stand-alone collider
  BodyImpl* body = nullptr;          // a body's rigid body
};

inline glm::vec3 ToGlm(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::quat ToGlm(const btQuaternion& q) {
  return {float(q.w()), float(q.x()), float(q.y()), float(q.z())};
}
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform ToBt(glm::vec3 p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

/// A shape after scale: what the Bullet shape is built from; compared to detect changes.
struct ScaledShape {
  ShapeSpec::Kind kind = ShapeSpec::Kind::Box;
  glm::vec3 a{0.0f};  // box/cylinder half extents; sphere (r); capsule (r, cylinder half, axis); cone (r, h)
  // Within float noise of another: a collider below a turning parent reads its scale back from
  // its world matrix, whose column lengths wobble in their last bits from step to step.
  bool NearlySame(const ScaledShape& o) const;
};

struct ColliderImpl {
  explicit ColliderImpl(Collider& c) : owner(&c) { proxy.collider = this; }
  ~ColliderImpl();

  Collider* owner;
  WorldImpl* world = nullptr;  // set while registered (pending or in)
  State state = State::Out;
  Role role = Role::None;
  uint32_t epoch = 0;   // bumped whenever it leaves the world: its pairs end silently
  uint64_t serial = 0;  // order of joining: of a pair, the earlier one is told first
  size_t listIndex = 0;
  BodyImpl* body = nullptr;  // the body it belongs to (solid child or trigger), else null
  bool isCharacter = false;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // stand-alone roles
  Proxy proxy;

  // What the Bullet side was built from, to see changes at each step.
  ScaledShape dims;
  glm::vec3 pos{0.0f};  // stand-alone: world pose; body child: pose in the body's frame
  glm::quat rot{1, 0, 0, 0};
  int layer = 0;
  bool trigger = false;
  std::vector<const Object*> chain;  // its object and every ancestor, as last resolved
  // Its object, and its body's while it is a body's solid, as last placed: the sync's walk
  // reaches both from here without going through the components.
  const Object* host = nullptr;
  const Object* bodyHost = nullptr;
  // The inputs of the last full sync: while none changed, a step skips the collider.
  struct Seen {
    bool valid = false;
    uint32_t version = 0, bodyVersion = 0;  // transformVersion of its object and its body's
    ShapeSpec shape;
    glm::vec3 center{0.0f};
    // Written out (by value, as the defaulted comparison would) so that it inlines: the sync
    // compares every collider in every step.
    bool operator==(const Seen& o) const {
      return valid == o.valid && version == o.version && bodyVersion == o.bodyVersion &&
             shape.kind == o.shape.kind && shape.halfExtents.x == o.shape.halfExtents.x &&
             shape.halfExtents.y == o.shape.halfExtents.y && shape.halfExtents.z == o.shape.halfExtents.z &&
             shape.radius == o.shape.radius && shape.height == o.shape.height && shape.axis == o.shape.axis &&
             center.x == o.center.x && center.y == o.center.y && center.z == o.center.z;
    }
  } seen;

  Kind kind() const;
  bool Live() const { return state == State::In; }
};

/// Hands a kinematic body its target pose; a dynamic body's pose is kept in it after each step
/// so that whoever reads the motion state (the ray-cast vehicle) sees the body where it is.
struct TargetMotionState : btMotionState {
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = target; }
  void setWorldTransform(const btTransform& t) override { target = t; }
};

struct BodyImpl {
  explicit BodyImpl(Rigidbody& rb) : owner(&rb) { proxy.body = this; }
  ~BodyImpl();

  Rigidbody* owner;
  WorldImpl* world = nullptr;
  State state = State::Out;
  size_t listIndex = 0;
  Kind kind = Kind::Dynamic;
  /// Set by the vehicle layer: simulate as kinematic whatever isKinematic says.
  bool forceKinematic = false;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;
  TargetMotionState motion;
  Proxy proxy;
  std::vector<ColliderImpl*> solids;  // compound child order
  std::vector<ColliderImpl*> triggers;
  bool hasSolids = false;
  btVector3 localInertia{1, 1, 1};  // per unit of mass: inertia = localInertia * mass

  // Applied values, compared at each step.
  float appliedMass = 0;
  glm::vec3 appliedCom{0.0f};
  int appliedConstraints = -1;
  bool appliedGravity = false;
  glm::vec3 lastPos{0.0f};  // object pose after the last write-back or sync
  glm::quat lastRot{1, 0, 0, 0};
  glm::vec3 stepVelocity{0.0f};  // linear velocity used for relative velocities

  // Queued by scripts, applied at the next step (also before joining the world).
  glm::vec3 dv{0.0f};              // velocity change, m/s
  glm::vec3 angularImpulse{0.0f};  // N·m·s, turned into Δω with the inverse inertia
  glm::vec3 dw{0.0f};              // angular velocity change, rad/s
  glm::vec3 velocity{0.0f};        // out of the world: the value reads give
  glm::vec3 angular{0.0f};         // rad/s

  float Mass() const;
  Kind DesiredKind() const;
  /// Body frame (centre of mass) of an object pose.
  btTransform Frame(glm::vec3 objectPos, const glm::quat& objectRot) const;
  ColliderImpl* Solid(int childIndex) const;
  Object& GetObject() const { return owner->GetObject(); }
};

/// Told about the simulation by the vehicle layer.
class StepListener {
 public:
  virtual ~StepListener() = default;
  /// Before transforms are handed to the simulation.
  virtual void PreSync() {}
  /// After the sync, right before the simulation step.
  virtual void PreStep(float dt) { (void)dt; }
  /// After the step and the write-back, before contacts are sent.
  virtual void PostStep() {}
  /// A body is about to leave the Bullet world (its btRigidBody goes).
  virtual void BodyLeaving(BodyImpl&) {}
};

/// Decides which pairs of objects Bullet looks at.
struct PairFilter : btOverlapFilterCallback {
  WorldImpl* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* c, WorldImpl& w) : btCollisionDispatcher(c), world_(w) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
  bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override;

 private:
  WorldImpl& world_;
};

/// Key → index for the contact bookkeeping: a short list searched in turn while it is small (a
/// level has a handful of touching pairs, and a hash node per entry and step cost more than the
/// search), a hash table beyond.
class KeyIndex {
 public:
  void Clear();
  const uint32_t* Find(uint64_t key) const;
  /// The index kept for `key`, keeping `index` first when there is none (then true).
  std::pair<uint32_t, bool> TryEmplace(uint64_t key, uint32_t index);
  void Set(uint64_t key, uint32_t index);
  void Erase(uint64_t key);

 private:
  static constexpr size_t kListMax = 32;
  std::vector<std::pair<uint64_t, uint32_t>> list_;
  std::unordered_map<uint64_t, uint32_t> map_;
  bool hashed_ = false;
};

class WorldImpl {
 public:
  WorldImpl(World& world, PhysicsWorld& owner);
  ~WorldImpl();

  World& world() { return world_; }
  btDiscreteDynamicsWorld& bullet() { return *dynamics_; }

  // ---- membership (called by the components) --------------------------------------------------
  void Join(ColliderImpl& c);   // pending; placed at the next flush
  void Leave(ColliderImpl& c);  // at once
  void Join(BodyImpl& b);
  void Leave(BodyImpl& b);
  void Join(ParticleSystem& p);
  void Leave(ParticleSystem& p);
  /// Places pending bodies and colliders and rebuilds changed shapes.
  void Flush();

  // ---- the step -------------------------------------------------------------------------------
  void FixedStep();
  void AdvanceParticles(float dt);
  uint64_t stepCount() const { return steps_; }
  uint64_t shapesBuilt() const { return shapesBuilt_; }
  const PhysicsWorld::StepCost& stepCost() const;
  void SetStepTiming(bool on) { timing_ = on; }
  void AddListener(StepListener* l) { listeners_.push_back(l); }
  void RemoveListener(StepListener* l);

  // ---- filters --------------------------------------------------------------------------------
  bool LayersCollide(int a, int b) const;
  /// The layers that collide with `layer`, as a mask.
  int CollisionMask(int layer) const { return static_cast<int>(layerMasks_[layer & 31]); }
  void SetLayerCollision(int a, int b, bool collide);
  void SetIgnored(const Collider& a, const Collider& b, bool ignore);
  bool IsIgnored(const ColliderImpl& a, const ColliderImpl& b) const;
  /// Layers and ignore pairs allow the two colliders to meet.
  bool Allowed(const ColliderImpl& a, const ColliderImpl& b) const;
  Category Classify(const ColliderImpl& a, const ColliderImpl& b) const;
  /// One body's object lies below the other's: they never push each other.
  static bool Nested(const BodyImpl* a, const BodyImpl* b);

  // ---- queries --------------------------------------------------------------------------------
  struct RawHit {
    ColliderImpl* collider;
    float fraction;
    glm::vec3 normal;
  };
  /// Every hit along from → to (unsorted), with the rules of PhysicsWorld::Raycast; `skip`
  /// objects (a vehicle's own body) are left out.
  /// `flush` false inside the simulation step (wheel rays), where nothing may change.
  void RayTest(glm::vec3 from, glm::vec3 to, int layerMask, bool hitTriggers, std::vector<RawHit>& out,
               const btCollisionObject* skip = nullptr, bool skipOriginInside = true, bool flush = true);
  RayHit MakeHit(const RawHit& h, glm::vec3 from, glm::vec3 to) const;
  /// Every first touch of a sphere swept from → to (unsorted), by the filters of RayTest; a
  /// collider the sphere overlaps at `from` is left out. Never flushes: a query from outside the
  /// step that must leave the simulation exactly as it was (a camera) sees the last step's world.
  void SphereSweep(glm::vec3 from, glm::vec3 to, float radius, int layerMask, bool hitTriggers,
                   std::vector<RawHit>& out);
  /// World transform of a live collider's shape.
  btTransform ShapeTransform(const ColliderImpl& c) const;
  static bool ContainsPoint(const ColliderImpl& c, const btTransform& t, glm::vec3 p);

  // ---- character movement (character.cpp) ------------------------------------------------------
  struct CharacterHit {
    ColliderImpl* collider;
    ObjectId id;
    uint32_t epoch;
    glm::vec3 point, normal;
  };
  /// Moves a character's capsule by `motion` now; returns the touched sides and the hits.
  CollisionFlags MoveCharacter(ColliderImpl& c, glm::vec3 motion, std::vector<CharacterHit>& hits);

  static BodyImpl& Impl(Rigidbody& rb) { return *rb.impl_; }
  static ColliderImpl& Impl(Collider& c) { return *c.impl_; }

  glm::vec3 gravity() const { return gravity_; }
  void SetGravity(glm::vec3 g) { gravity_ = g; }

  /// Object of the side a contact names: the body's object, else the collider's own.
  static Object& ContactObject(const ColliderImpl& c);

 private:
  friend struct PairFilter;
  friend class Dispatcher;

  // Placement.
  BodyImpl* ResolveBody(const ColliderImpl& c) const;
  void Place(ColliderImpl& c);
  void Unplace(ColliderImpl& c);  // out of Bullet; epoch bumped
  void AddBody(BodyImpl& b);
  void RemoveBody(BodyImpl& b);
  void RebuildBodyShape(BodyImpl& b);
  void UpdateMass(BodyImpl& b);
  void SetKind(BodyImpl& b, Kind kind);
  void AddStandalone(ColliderImpl& c);
  std::unique_ptr<btCollisionShape> BuildShape(const ScaledShape& s) const;
  ScaledShape Scaled(const Collider& c) const { return Scaled(c.Shape(), c.GetObject()); }
  static ScaledShape Scaled(const ShapeSpec& shape, const Object& o);
  void WorldPose(const ColliderImpl& c, glm::vec3& pos, glm::quat& rot) const;
  void RelativePose(const ColliderImpl& c, glm::vec3& pos, glm::quat& rot) const;
  void CleanPairs(btCollisionObject* o);
  btCollisionObject* BulletObject(ColliderImpl& c);

  // The step.
  void SyncColliders();
  void SyncBodies();
  void WriteBack();
  void CollectContacts();
  void DispatchContacts();

  World& world_;
  PhysicsWorld& owner_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
  PairFilter filter_;
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
  uint64_t steps_ = 0;
  uint64_t shapesBuilt_ = 0;
  // The step's phases in clock ticks (see Ticks), and in seconds as last asked for.
  PhysicsWorld::StepCost ticks_;
  mutable PhysicsWorld::StepCost cost_;
  uint64_t firstTick_ = 0;
  bool timing_ = false;
  std::chrono::steady_clock::time_point firstTime_;
  uint64_t nextSerial_ = 1;
  World::HookId stepHook_ = 0, particleHook_ = 0;

  std::vector<ColliderImpl*> colliders_;  // registered: pending or in
  std::vector<BodyImpl*> bodies_;
  std::vector<ParticleSystem*> particles_;
  std::vector<StepListener*> listeners_;
  bool dirty_ = false;      // something pending
  bool rehomeAll_ = false;  // a body came or went: every collider checks its owner

  uint32_t layerMasks_[kLayerCount];
  struct IgnoredPair {
    ObjectId a, b;
  };
  std::unordered_map<uint64_t, IgnoredPair> ignored_;

  // Contact tracking, per pair of colliders.
  struct Side {
    ObjectId id;
    uint32_t epoch = 0;
    ColliderImpl* impl = nullptr;  // dereference only after Resolve(id) and the epoch agree
  };
  struct Pair {
    Side a, b;
    Category category = Category::None;
    int observation = -1;  // this step's observation, or -1
  };
  struct Observation {
    ColliderImpl* a;
    ColliderImpl* b;
    Category category;
    uint32_t firstPoint, pointCount;
    int pair = -1;  // index in pairs_ when it continues a pair
  };
  struct RawPoint {
    glm::vec3 point, normalOnB;  // normal from b towards a
    float separation;
  };
  enum class Event : uint8_t { Exit, Enter, Stay };
  struct PendingEvent {
    Side a, b;
    Category category;
    Event event;
    int observation;
  };
  static uint64_t Key(ObjectId a, ObjectId b);
  bool SideValid(const Side& s) const;
  bool SideLive(const Side& s) const;
  void Deliver(const PendingEvent& e, bool aSide);

  std::vector<Pair> pairs_;  // in the order they began
  KeyIndex pairIndex_;
  std::vector<Pair> nextPairs_;  // scratch of each step's dispatch, kept for its capacity
  std::vector<uint32_t> fresh_;
  std::vector<Observation> observations_;
  KeyIndex observationIndex_;
  std::vector<RawPoint> points_;
  std::vector<PendingEvent> events_;
  Collision scratch_;
};

/// The hook for compound children (one per process; it reads only the shapes' own data).
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b);

}  // namespace bw::physics::detail
