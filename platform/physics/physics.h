#pragma once
// Rigid-body physics: colliders, rigid bodies, trigger and collision contacts, ray casts,
// character movement and particle systems. One PhysicsWorld per World, stepped once in
// every fixed step of 0.02 s (after FixedUpdate), with gravity (0, -9.81, 0).
//
//   auto& box = truck.AddComponent<bw::physics::BoxCollider>();
//   box.size = {2.5f, 1.5f, 6.0f};
//   auto& body = truck.AddComponent<bw::physics::Rigidbody>();
//   body.mass = 3500.0f;
//   if (auto hit = bw::physics::Raycast(eye, glm::vec3(0, -1, 0))) hit->object->name();
//
// Who is told about a contact, in which order and when: docs/physics.md. In short:
// - A *body* is a Rigidbody on the collider's object or on its nearest ancestor that has one;
//   colliders below a body form one compound shape with it. A collider with no body anywhere
//   up its chain is static. A CharacterController counts as a kinematic body.
// - Contacts are found by each fixed step and sent right after it: trigger events first,
//   then collision events; within each, exits, then enters, then stays, pairs in the order
//   they began. Every script on the collider's object hears them, and, when the collider
//   belongs to a body on an ancestor, every script on the body's object too (disabled
//   scripts included; scripts on inactive objects not).
// - Deactivating, disabling or destroying either side of a pair sends no exit; when they
//   overlap again, a fresh enter follows. Use IsGone to learn that something you counted as
//   inside has left that way.
// - Bodies never sleep: a resting pair gets a stay in every fixed step.
// The world is left-handed (+X right, +Y up, +Z forward); the simulation takes positions and
// rotations as they are.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"

namespace bw {
class World;
}

namespace bw::physics {

namespace detail {
struct ColliderImpl;
struct BodyImpl;
class WorldImpl;
/// A collider's shape in its object's local units, before the object's scale.
struct ShapeSpec {
  enum class Kind { Box, Sphere, Capsule, Cylinder, Cone };
  Kind kind = Kind::Box;
  glm::vec3 halfExtents{0.5f};  ///< Box and Cylinder (Y axis)
  float radius = 0.5f;          ///< Sphere, Capsule, Cone
  float height = 2.0f;          ///< Capsule (caps included), Cone
  int axis = 1;                 ///< Capsule: 0 X, 1 Y, 2 Z
  bool operator==(const ShapeSpec&) const = default;
};
}  // namespace detail

class Rigidbody;
class CharacterController;

// ---- layers ----------------------------------------------------------------------------------

inline constexpr int kLayerCount = 32;
inline constexpr int kDefaultLayer = 0;
/// Colliders on this layer are never hit by ray casts with the default mask.
inline constexpr int kIgnoreRaycastLayer = 2;
/// A layer mask with every layer.
inline constexpr int kAllLayers = -1;
/// The default mask of ray casts: every layer but kIgnoreRaycastLayer.
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
/// Two colliders closer than this (metres) count as touching: contacts and trigger overlaps.
inline constexpr float kContactOffset = 0.01f;
/// "Unlimited" distance of a ray cast, in metres.
inline constexpr float kMaxRayDistance = 100000.0f;

// ---- colliders -------------------------------------------------------------------------------

/// Base of every collider. Takes part in physics while it is enabled, its object is active and
/// it is not marked for destruction; it leaves at once otherwise (no exit events, no ray hits).
class Collider : public Component {
  BW_CLASS(Collider)
 public:
  ~Collider() override;

  /// Centre of the shape in the object's local space (scaled with the object). Default 0.
  glm::vec3 center{0.0f};
  /// A trigger reports overlaps (OnTrigger*) and blocks nothing. Default false.
  bool isTrigger = false;
  /// Layer 0..31 for the collision matrix and ray masks. Default 0; 2 is ignored by rays.
  int layer = kDefaultLayer;

  /// The body this collider belongs to (its own object's Rigidbody or the nearest
  /// ancestor's), or null for a static collider or one not in the world. Valid this frame.
  Rigidbody* attachedRigidbody() const;
  /// Taking part in the simulation now (enabled, active, not marked for destruction).
  bool inWorld() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroyRequested() override;

  /// The shape before scale; each collider kind describes its own.
  virtual detail::ShapeSpec Shape() const = 0;

 protected:
  Collider();

 private:
  friend class detail::WorldImpl;
  friend struct detail::ColliderImpl;
  friend class PhysicsWorld;
  friend class CharacterController;
  friend class ParticleSystem;
  std::unique_ptr<detail::ColliderImpl> impl_;
};

/// A box of `size` metres (before the object's scale) around `center`.
class BoxCollider : public Collider {
  BW_CLASS(BoxCollider)
 public:
  glm::vec3 size{1.0f};  ///< edge lengths, metres; default 1 × 1 × 1
  detail::ShapeSpec Shape() const override;
};

/// A sphere; its radius scales with the largest of the object's scale axes.
class SphereCollider : public Collider {
  BW_CLASS(SphereCollider)
 public:
  float radius = 0.5f;  ///< metres
  detail::ShapeSpec Shape() const override;
};

/// A capsule along `direction` (0 X, 1 Y, 2 Z); `height` includes both caps.
class CapsuleCollider : public Collider {
  BW_CLASS(CapsuleCollider)
 public:
  float radius = 0.5f;  ///< metres
  float height = 2.0f;  ///< metres, end to end; below 2 × radius it is a sphere
  int direction = 1;    ///< axis: 0 X, 1 Y (default), 2 Z
  detail::ShapeSpec Shape() const override;
};

/// The collision shape of a primitive mesh, with the sizes of the render meshes: Cube 1 m;
/// Sphere diameter 1; Cylinder diameter 1, height 2; Capsule diameter 1, height 2; Plane
/// 10 × 10 m in XZ (1 cm thick); Quad 1 × 1 m in XY (1 cm thick); Cone base diameter 1, height 1.
/// Scaled per axis by the object's scale (round shapes take their widest axis).
class MeshCollider : public Collider {
  BW_CLASS(MeshCollider)
 public:
  render::Mesh mesh = render::Mesh::Cube;
  detail::ShapeSpec Shape() const override;
};

// ---- bodies ----------------------------------------------------------------------------------

/// How AddForce and AddTorque change a body's motion at the next fixed step (dt = 0.02 s).
enum class ForceMode {
  Force,          ///< Δv = F · dt / mass
  Acceleration,   ///< Δv = F · dt
  Impulse,        ///< Δv = F / mass
  VelocityChange  ///< Δv = F
};

/// Freeze flags for Rigidbody::constraints; combine with |.
struct RigidbodyConstraints {
  static constexpr int None = 0;
  static constexpr int FreezePositionX = 2, FreezePositionY = 4, FreezePositionZ = 8;
  static constexpr int FreezeRotationX = 16, FreezeRotationY = 32, FreezeRotationZ = 64;
  static constexpr int FreezePosition = 14, FreezeRotation = 112, FreezeAll = 126;
};

/// A simulated body. Dynamic bodies move by gravity, forces and contacts and write their pose
/// back to their object after each step; a script that writes the object's transform
/// teleports the body at the next step. Kinematic bodies move only by transform writes (which
/// the simulation turns into a velocity, so they push dynamic bodies) and ignore forces.
/// The configured values are read at every step: changing `drag` or `isKinematic` takes effect
/// at the next one.
class Rigidbody : public Component {
  BW_CLASS(Rigidbody)
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1.0f;  ///< kg, default 1 (values below 1e-4 count as 1e-4)
  float drag = 0.0f;  ///< each step: velocity ×= 1 / (1 + drag · 0.02); 200 stops a body in a few steps
  float angularDrag = 0.05f;  ///< the same rule on the angular velocity
  bool useGravity = true;
  /// Switching to dynamic starts from zero velocity.
  bool isKinematic = false;
  /// RigidbodyConstraints flags: frozen axes of position and rotation (world axes).
  int constraints = RigidbodyConstraints::None;
  /// Centre of mass in the object's local space (metres, unscaled). Default the object's origin.
  glm::vec3 centerOfMass{0.0f};

  /// Linear velocity, metres per second (world).
  glm::vec3 velocity() const;
  void SetVelocity(glm::vec3 metresPerSec);
  /// Angular velocity, degrees per second about the world axes (positive: clockwise seen
  /// from the axis's positive end, as Euler angles turn).
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(glm::vec3 degreesPerSec);

  /// Queued and applied at the next fixed step, then cleared. No effect on kinematic bodies.
  void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  /// As AddForce with the force in the body's own axes.
  void AddRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  /// Torque in N·m about the world axes (VelocityChange: degrees per second).
  void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
  /// A force at a world point: its push plus the turn it gives about the centre of mass.
  void AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode = ForceMode::Force);
  /// Moves the body's object (a kinematic body carries what it pushes along).
  void MovePosition(glm::vec3 worldPosition);
  void MoveRotation(glm::quat worldRotation);

  /// World position of the centre of mass.
  glm::vec3 worldCenterOfMass() const;
  /// Taking part in the simulation now.
  bool inWorld() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroyRequested() override;

 private:
  friend class detail::WorldImpl;
  friend struct detail::BodyImpl;
  std::unique_ptr<detail::BodyImpl> impl_;
};

// ---- contacts --------------------------------------------------------------------------------

/// One point of a collision, seen from the receiving side.
struct ContactPoint {
  glm::vec3 point{0.0f};   ///< world, midway between the two surfaces
  glm::vec3 normal{0.0f};  ///< unit, pointing from the other collider towards this one
  float separation = 0;    ///< metres; negative when the shapes overlap
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

/// The argument of OnCollisionEnter/Stay/Exit, seen from the receiving side. Valid during the
/// callback only: copy what you keep.
struct Collision {
  Ref<Collider> collider;              ///< the other collider
  Ref<Object> object;                  ///< the other body's object when it has a body, else the collider's
  Ref<Rigidbody> rigidbody;            ///< the other body, or null
  std::vector<ContactPoint> contacts;  ///< empty for an exit
  /// Our velocity minus theirs before the step that found the contact (m/s; static: zero).
  glm::vec3 relativeVelocity{0.0f};
  Object& GetObject() const { return *object; }
};

/// Collision flags of CharacterController::Move; combine with |.
enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
/// True when `flags` holds every flag of `f`.
constexpr bool Has(CollisionFlags flags, CollisionFlags f) {
  return (flags & f) == f && f != CollisionFlags::None;
}

/// The argument of OnControllerColliderHit, sent to the mover's scripts inside Move, once per
/// collider touched by that move. Valid during the callback only.
struct ControllerHit {
  Ref<CharacterController> controller;
  Ref<Collider> collider;         ///< what was hit
  Ref<Object> object;             ///< its body's object when it has a body, else its own
  Ref<Rigidbody> rigidbody;       ///< its body, or null
  glm::vec3 point{0.0f};          ///< world, on the hit surface
  glm::vec3 normal{0.0f};         ///< unit, the hit surface's normal
  glm::vec3 moveDirection{0.0f};  ///< unit direction of the motion that hit
  float moveLength = 0;           ///< metres of that motion
};

/// A capsule that moves only when told to, at once, inside Move: it slides along colliders,
/// climbs steps up to `stepOffset` and slopes up to `slopeLimit`, and keeps `skinWidth` from
/// what it touches. No gravity, no forces, never pushed by bodies (it pushes dynamic ones
/// aside by blocking them). It takes part in trigger events as a kinematic body and raises no
/// collision events, only OnControllerColliderHit on its own object. The capsule stays upright.
class CharacterController : public Collider {
  BW_CLASS(CharacterController)
 public:
  float radius = 0.5f;             ///< metres (scaled by the wider horizontal axis of the object)
  float height = 2.0f;             ///< metres, caps included (scaled by the object's Y scale)
  float slopeLimit = 45.0f;        ///< degrees: steeper surfaces act as walls
  float stepOffset = 0.3f;         ///< metres: higher ledges act as walls
  float skinWidth = 0.08f;         ///< metres kept between the capsule and what it touches
  float minMoveDistance = 0.001f;  ///< metres: shorter motions are not carried out

  /// Moves by `motion` (world metres) now and returns what the capsule touched. Not in the
  /// world (inactive or disabled): nothing moves, one log line, None.
  CollisionFlags Move(glm::vec3 motion);
  /// Moves at `speed` (m/s, Y ignored) for this frame's delta, with gravity of its own.
  bool SimpleMove(glm::vec3 speed);
  /// The last Move touched something below.
  bool isGrounded() const { return Has(flags_, CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return flags_; }
  /// Distance actually moved by the last Move divided by the frame's delta (m/s).
  glm::vec3 velocity() const { return velocity_; }

  detail::ShapeSpec Shape() const override;

 private:
  CollisionFlags flags_ = CollisionFlags::None;
  glm::vec3 velocity_{0.0f};
  float fallSpeed_ = 0;  // SimpleMove's own gravity
};

/// True when a collider a script counted as inside can no longer send an exit: the Ref reads
/// null, or the collider is disabled, on an inactive object or marked for destruction.
bool IsGone(const Ref<Collider>& collider);
/// True when the Ref reads null, the object is inactive or marked for destruction.
bool IsGone(const Ref<Object>& object);

// ---- particles -------------------------------------------------------------------------------

/// Small spheres (sand, concrete) emitted from the object's pose: at `rate` per second and
/// `burst` at each start of play, falling under gravity, living `lifetime` seconds, at most
/// `maxParticles` at a time. They move in the clip/particle phase of every frame (scaled
/// delta), in world space. With `collides` set they hit the solid colliders of `collisionMask`
/// (never triggers): for each collider hit by at least one particle in a frame, one
/// OnParticleCollision goes to the scripts on the system's object (argument: the hit object)
/// and one to the scripts on the hit collider's object, and its body's object (argument: the
/// system's object). Emission draws from the process's random generator.
class ParticleSystem : public Component {
  BW_CLASS(ParticleSystem)
 public:
  enum class EmitShape { Cone, Sphere, Box, Point };

  bool playOnAwake = true;                     ///< plays whenever the object becomes active
  bool looping = true;                         ///< false: emits for `duration` seconds, then stops emitting
  float duration = 5.0f;                       ///< seconds
  bool enableEmission = true;                  ///< false: no new particles; live ones go on
  float rate = 30.0f;                          ///< particles per second
  int burst = 0;                               ///< particles emitted at once by each Play
  int maxParticles = 200;                      ///< live particles at most
  float lifetime = 2.0f;                       ///< seconds
  float speed = 3.0f;                          ///< start speed, m/s
  float size = 0.1f;                           ///< diameter, metres
  float gravityModifier = 1.0f;                ///< times the world's gravity
  glm::vec4 color{0.87f, 0.78f, 0.58f, 1.0f};  ///< for the renderer (sand)
  EmitShape shape = EmitShape::Cone;
  float shapeAngle = 15.0f;  ///< Cone: half angle around the object's forward (+Z), degrees
  float shapeRadius = 0.2f;  ///< Cone base / Sphere radius, metres
  glm::vec3 shapeBox{1.0f};  ///< Box: edge lengths, metres (particles fly along +Z)
  bool collides = true;
  int collisionMask = kAllLayers;
  /// A particle that hits loses this share of its lifetime (1: it dies) and bounces by `bounce`.
  float lifetimeLoss = 1.0f;
  float bounce = 0.0f;  ///< 0 stops it dead against the surface, 1 keeps its speed

  ParticleSystem();
  ~ParticleSystem() override;

  void Play();           ///< (re)starts emitting; the burst goes out at the next update
  void Stop();           ///< stops emitting; live particles run out
  void Clear();          ///< removes every live particle
  void Emit(int count);  ///< emits `count` particles now
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && enableEmission; }
  int particleCount() const { return static_cast<int>(positions_.size()); }
  /// Live particle centres (world). Valid until the next particle update: copy what you keep.
  std::span<const glm::vec3> Positions() const { return positions_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroyRequested() override;

 private:
  friend class detail::WorldImpl;
  void Advance(float dt);
  void Spawn(int count);
  bool playing_ = false;
  bool registered_ = false;
  float playTime_ = 0;
  float emitCarry_ = 0;
  int pendingBurst_ = 0;
  std::vector<glm::vec3> positions_, velocities_;
  std::vector<float> ages_, lifetimes_;
};

// ---- queries ---------------------------------------------------------------------------------

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< normalised by the calls that take it
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// A plane n · p + distance = 0.
struct Plane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0;
  Plane() = default;
  /// Through `point`, facing `normal` (normalised here).
  Plane(glm::vec3 normal, glm::vec3 point);
  /// Distance along the ray to the plane in `enter`. False when the ray runs parallel
  /// (enter 0) or meets the plane behind its origin (enter negative).
  bool Raycast(const Ray& ray, float& enter) const;
  float GetDistanceToPoint(glm::vec3 p) const { return glm::dot(normal, p) + distance; }
};

struct RayHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0;  ///< metres from the ray's origin
  Ref<Collider> collider;
  Ref<Object> object;  ///< the body's object when the collider belongs to a body, else its own
  Ref<Rigidbody> rigidbody;
};

/// The World's physics. Created on first use (world.Service<PhysicsWorld>()); the components
/// create it themselves.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  static PhysicsWorld& Of(World& world);

  /// The closest hit within `maxDistance` against enabled colliders of active objects whose
  /// layer is in `layerMask`; triggers are hit unless `hitTriggers` is false; a collider that
  /// contains the origin is not hit. A zero direction hits nothing. Colliders are where the
  /// last fixed step left them, or where they were when they joined since.
  std::optional<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kMaxRayDistance,
                                int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
  /// Every hit, closest first, by the same rules.
  std::vector<RayHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance = kMaxRayDistance,
                                 int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
  /// Every collider a sphere of `radius` touches first when swept from `origin` along
  /// `direction` for `maxDistance`, closest first, by the filters of Raycast. `distance` is how
  /// far the sphere's centre travelled to the touch, `point` the touch itself; a collider the
  /// sphere overlaps at the origin is left out. Unlike Raycast it sees colliders only where the
  /// last fixed step left them (those joined since are not there yet): it never changes what
  /// the next step simulates, so cameras may call it every frame.
  std::vector<RayHit> SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction,
                                    float maxDistance = kMaxRayDistance,
                                    int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);

  /// Stops (or restarts) contacts between two colliders: no collision, no events. A pair that
  /// is touching ends without an exit. Kept until either collider is destroyed.
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool IsIgnoringCollision(const Collider& a, const Collider& b) const;
  /// The collision matrix: colliders on layers `a` and `b` pass through each other and send no
  /// events (touching pairs end without an exit). Every pair of layers collides by default.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  glm::vec3 gravity() const;
  void SetGravity(glm::vec3 metresPerSec2);
  /// Fixed steps simulated so far.
  uint64_t stepCount() const;
  /// Collision shapes built so far: one per collider joining, and one each time its scaled size
  /// changes (each rebuild drops the contacts the simulation kept for its pairs).
  uint64_t shapesBuilt() const;
  /// Where the fixed steps' time went, summed over the steps timed so far (seconds, steady
  /// clock); all zero until SetStepTiming(true). The marks cost about 0.1 us a step.
  struct StepCost {
    double sync = 0;       ///< pending members placed, script writes handed to the simulation
    double vehicles = 0;   ///< the vehicle layer before and after the step
    double simulate = 0;   ///< the simulation's own step
    double writeBack = 0;  ///< dynamic bodies' poses written to their objects
    double contacts = 0;   ///< contacts gathered and sent (the scripts' handlers included)
  };
  const StepCost& stepCost() const;
  void SetStepTiming(bool on);

  detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<detail::WorldImpl> impl_;
};

/// The calls above on the current World's physics.
std::optional<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kMaxRayDistance,
                              int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
std::optional<RayHit> Raycast(const Ray& ray, float maxDistance = kMaxRayDistance,
                              int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
std::vector<RayHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance = kMaxRayDistance,
                               int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
void IgnoreLayerCollision(int a, int b, bool ignore = true);
/// Puts every collider on `root` and below it (inactive ones included) on `layer` (0..31).
void SetLayer(Object& root, int layer);

}  // namespace bw::physics

namespace bw::reflect {
/// A particle emitter shape by name in scene files ("Cone", "Sphere", "Box", "Point").
template <>
struct FieldTraits<bw::physics::ParticleSystem::EmitShape> {
  static std::string Name() { return "emitter shape"; }
  static std::optional<std::string> Assign(bw::physics::ParticleSystem::EmitShape& f, const Value& v,
                                           const Resolver&);
  static void Copy(const bw::physics::ParticleSystem::EmitShape& a, bw::physics::ParticleSystem::EmitShape& b,
                   const Remap&) {
    b = a;
  }
};
}  // namespace bw::reflect
