// Collider and body components, the service and the free functions.
#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/physics/impl/world_impl.h"

namespace bw::physics {

using detail::ShapeSpec;

// ---- colliders ----------------------------------------------------------------------------------

Collider::Collider() : impl_(std::make_unique<detail::ColliderImpl>(*this)) {}
// Defaulted here rather than in the class: the unique_ptr member can delete a ColliderImpl only
// where that type is complete.
Collider::~Collider() = default;

void Collider::Describe(reflect::ClassBuilder<Collider>& c) {
  c.Field("center", &Collider::center)
      .Field("isTrigger", &Collider::isTrigger)
      .Field("layer", &Collider::layer);
}

// A collider that has joined but is still Pending has not been given its body yet, so the world is
// flushed first; without that the call would report no body just after enabling. Null means the
// collider is not live or has no body.
Rigidbody* Collider::attachedRigidbody() const {
  if (impl_->world && impl_->state == detail::State::Pending) impl_->world->Flush();
  return impl_->Live() && impl_->body ? impl_->body->owner : nullptr;
}

// Pending counts as being in the world, so this can be true before a flush has run.
bool Collider::inWorld() const { return impl_->world != nullptr && impl_->state != detail::State::Out; }

void Collider::OnEnable() { PhysicsWorld::Of(GetWorld()).impl().Join(*impl_); }
void Collider::OnDisable() {
  // world is null for a collider that belongs to no world, and then there is nothing to leave.
  if (impl_->world) impl_->world->Leave(*impl_);
}
// Leaves on the destroy request itself, without waiting for the destructor.
void Collider::OnDestroyRequested() {
  if (impl_->world) impl_->world->Leave(*impl_);
}

void BoxCollider::Describe(reflect::ClassBuilder<BoxCollider>& c) {
  c.Inherit<Collider>().Field("size", &BoxCollider::size);
}
// Turns the full edge lengths into half extents, dropping signs: a size of (2, -4, 1) gives (1, 2,
// 0.5).
ShapeSpec BoxCollider::Shape() const {
  ShapeSpec s;
  s.kind = ShapeSpec::Kind::Box;
  // glm::abs's rule written out (it stays a call otherwise): the sync reads every box each step.
  auto abs = [](float x) { return x >= 0.0f ? x : -x; };
  s.halfExtents = glm::vec3(abs(size.x), abs(size.y), abs(size.z)) * 0.5f;
  return s;
}

void SphereCollider::Describe(reflect::ClassBuilder<SphereCollider>& c) {
  c.Inherit<Collider>().Field("radius", &SphereCollider::radius);
}
ShapeSpec SphereCollider::Shape() const {
  ShapeSpec s;
  s.kind = ShapeSpec::Kind::Sphere;
  // A negative radius collides like its positive value.
  s.radius = std::abs(radius);
  return s;
}

void CapsuleCollider::Describe(reflect::ClassBuilder<CapsuleCollider>& c) {
  c.Inherit<Collider>()
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}
ShapeSpec CapsuleCollider::Shape() const {
  ShapeSpec s;
  s.kind = ShapeSpec::Kind::Capsule;
  s.radius = std::abs(radius);
  s.height = std::abs(height);
  // The axis is 0, 1 or 2 for x, y or z. Clamping keeps a bad field value usable as an index: 5
  // becomes 2 and -1 becomes 0.
  s.axis = std::clamp(direction, 0, 2);
  return s;
}

void MeshCollider::Describe(reflect::ClassBuilder<MeshCollider>& c) {
  c.Inherit<Collider>().Field("mesh", &MeshCollider::mesh);
}
// Maps the chosen mesh to a primitive of fixed size in the mesh's own units; the triangles are not
// read. A value that matches no case returns the ShapeSpec with its defaults.
ShapeSpec MeshCollider::Shape() const {
  ShapeSpec s;
  switch (mesh) {
    case render::Mesh::Cube:
      s.kind = ShapeSpec::Kind::Box;
      s.halfExtents = glm::vec3(0.5f);
      break;
    case render::Mesh::Sphere:
      s.kind = ShapeSpec::Kind::Sphere;
      s.radius = 0.5f;
      break;
    case render::Mesh::Cylinder:
      s.kind = ShapeSpec::Kind::Cylinder;
      // Half extents again: radius 0.5 and a full height of 2 along y.
      s.halfExtents = {0.5f, 1.0f, 0.5f};
      break;
    // The axis is left at ShapeSpec's default, unlike CapsuleCollider, which sets it from a field.
    case render::Mesh::Capsule:
      s.kind = ShapeSpec::Kind::Capsule;
      s.radius = 0.5f;
      s.height = 2.0f;
      break;
    case render::Mesh::Plane:  // a flat mesh collides as a 1 cm slab
      s.kind = ShapeSpec::Kind::Box;
      s.halfExtents = {5.0f, 0.005f, 5.0f};
      break;
    case render::Mesh::Quad:
      s.kind = ShapeSpec::Kind::Box;
      // One unit square in x and y, and 1 cm thick along z, where the plane is thin along y.
      s.halfExtents = {0.5f, 0.5f, 0.005f};
      break;
    case render::Mesh::Cone:
      s.kind = ShapeSpec::Kind::Cone;
      s.radius = 0.5f;
      s.height = 1.0f;
      break;
  }
  return s;
}

BW_REGISTER(BoxCollider)
BW_REGISTER(SphereCollider)
BW_REGISTER(CapsuleCollider)
BW_REGISTER(MeshCollider)

// ---- bodies -------------------------------------------------------------------------------------

Rigidbody::Rigidbody() : impl_(std::make_unique<detail::BodyImpl>(*this)) {}
Rigidbody::~Rigidbody() = default;

void Rigidbody::Describe(reflect::ClassBuilder<Rigidbody>& c) {
  c.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("constraints", &Rigidbody::constraints)
      .Field("centerOfMass", &Rigidbody::centerOfMass);
}
BW_REGISTER(Rigidbody)

void Rigidbody::OnEnable() { PhysicsWorld::Of(GetWorld()).impl().Join(*impl_); }
void Rigidbody::OnDisable() {
  if (impl_->world) impl_->world->Leave(*impl_);
}
void Rigidbody::OnDestroyRequested() {
  if (impl_->world) impl_->world->Leave(*impl_);
}

bool Rigidbody::inWorld() const { return impl_->world != nullptr && impl_->state != detail::State::Out; }

// Once a Bullet body exists it holds the true velocity; before that the value parked in impl_
// answers.
glm::vec3 Rigidbody::velocity() const {
  if (impl_->body) return detail::ToGlm(impl_->body->getLinearVelocity());
  return impl_->velocity;
}

// With a body present, a kind other than Dynamic ignores the call. With no body yet the value is
// stored, so velocity() reads it back.
void Rigidbody::SetVelocity(glm::vec3 v) {
  if (impl_->body) {
    if (impl_->kind == detail::Kind::Dynamic) impl_->body->setLinearVelocity(detail::ToBt(v));
    return;
  }
  impl_->velocity = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
  // Bullet and impl_->angular both use radians; the public interface uses degrees per second, so
  // conversion happens here and in the setter.
  const glm::vec3 rad = impl_->body ? detail::ToGlm(impl_->body->getAngularVelocity()) : impl_->angular;
  return glm::degrees(rad);
}

// Follows the same rules as SetVelocity, after converting: 180 degrees per second is kept as about
// 3.14.
void Rigidbody::SetAngularVelocity(glm::vec3 degreesPerSec) {
  const glm::vec3 rad = glm::radians(degreesPerSec);
  if (impl_->body) {
    if (impl_->kind == detail::Kind::Dynamic) impl_->body->setAngularVelocity(detail::ToBt(rad));
    return;
  }
  impl_->angular = rad;
}

// Adds to the pending velocity change dv and leaves the Bullet body alone, so several calls sum
// up. Force and Acceleration are scaled by one fixed step, the other two act in full. An Impulse
// of 10 on mass 2 adds 5, while a VelocityChange of 10 adds 10.
void Rigidbody::AddForce(glm::vec3 f, ForceMode mode) {
  if (isKinematic) return;
  // The floor keeps a zero or negative mass from dividing by zero or reversing the push.
  const float m = std::max(mass, 1e-4f);
  const float dt = World::kFixedDelta;
  switch (mode) {
    case ForceMode::Force:
      impl_->dv += f * dt / m;
      break;
    case ForceMode::Acceleration:
      impl_->dv += f * dt;
      break;
    case ForceMode::Impulse:
      impl_->dv += f / m;
      break;
    case ForceMode::VelocityChange:
      impl_->dv += f;
      break;
  }
}

// The force is given along the object's own axes and turned into world axes first.
void Rigidbody::AddRelativeForce(glm::vec3 f, ForceMode mode) { AddForce(GetObject().rotation() * f, mode); }

// Two sums are kept because two modes depend on the body's inertia. Force and Impulse gather
// undivided in angularImpulse; Acceleration and VelocityChange go to dw, in radians converted from
// the caller's degrees.
void Rigidbody::AddTorque(glm::vec3 t, ForceMode mode) {
  if (isKinematic) return;
  const float dt = World::kFixedDelta;
  switch (mode) {
    case ForceMode::Force:
      impl_->angularImpulse += t * dt;
      break;
    case ForceMode::Impulse:
      impl_->angularImpulse += t;
      break;
    case ForceMode::Acceleration:
      impl_->dw += glm::radians(t) * dt;
      break;
    case ForceMode::VelocityChange:
      impl_->dw += glm::radians(t);
      break;
  }
}

// Splits the push into a linear part and a turn about the centre of mass. Example: VelocityChange
// (0, 0, 3) on mass 2 at an offset of (1, 0, 0) becomes the torque impulse (1, 0, 0) x (0, 0, 6) =
// (0, -6, 0).
void Rigidbody::AddForceAtPosition(glm::vec3 f, glm::vec3 worldPoint, ForceMode mode) {
  if (isKinematic) return;
  AddForce(f, mode);
  // The lever arm starts at the centre of mass, so a force whose line passes through it gives a
  // zero cross product and no turn.
  const glm::vec3 r = worldPoint - worldCenterOfMass();
  // Uses the same floor as AddForce, so the linear and turning parts agree on the mass.
  const float m = std::max(mass, 1e-4f);
  // The turn of a mass-free mode is that of the force it stands for on this body's mass.
  switch (mode) {
    case ForceMode::Force:
      AddTorque(glm::cross(r, f), ForceMode::Force);
      break;
    case ForceMode::Impulse:
      AddTorque(glm::cross(r, f), ForceMode::Impulse);
      break;
    case ForceMode::Acceleration:
      AddTorque(glm::cross(r, f * m), ForceMode::Force);
      break;
    case ForceMode::VelocityChange:
      AddTorque(glm::cross(r, f * m), ForceMode::Impulse);
      break;
  }
}

// Sets the object's position directly; no path between the old and new place is tested here.
void Rigidbody::MovePosition(glm::vec3 p) { GetObject().SetPosition(p); }
void Rigidbody::MoveRotation(glm::quat q) { GetObject().SetRotation(q); }

// centerOfMass is an offset in the object's axes: it is rotated with the object but not scaled.
glm::vec3 Rigidbody::worldCenterOfMass() const {
  const Object& o = GetObject();
  return o.position() + o.rotation() * centerOfMass;
}

// ---- helpers ------------------------------------------------------------------------------------

bool IsGone(const Ref<Collider>& collider) {
  // A collider that is merely disabled or inactive counts as gone too, so one reported gone can
  // return later.
  const Collider* c = collider.Get();
  return !c || c->IsDestroyRequested() || c->GetObject().IsDestroyRequested() || !c->isActiveAndEnabled();
}

bool IsGone(const Ref<Object>& object) {
  const Object* o = object.Get();
  return !o || o->IsDestroyRequested() || !o->activeInHierarchy();
}

// Stores the plane as dot(normal, p) + distance = 0. A normal of (0, 2, 0) through (0, 3, 0) gives
// (0, 1, 0) and -3. A normal too short to normalise becomes zero, which Raycast then treats as
// parallel to the ray.
Plane::Plane(glm::vec3 n, glm::vec3 point) {
  const float len = glm::length(n);
  normal = len > 1e-5f ? n / len : glm::vec3(0.0f);
  distance = -glm::dot(normal, point);
}

// The direction is normalised, so enter is a distance in world units. From (0, 5, 0) straight down
// to the plane y = 3, along is -1 and dist is -2, so enter is 2.
bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float len = glm::length(ray.direction);
  const glm::vec3 dir = len > 1e-5f ? ray.direction / len : glm::vec3(0.0f);
  const float along = glm::dot(dir, normal);
  const float dist = -glm::dot(ray.origin, normal) - distance;
  // Besides a parallel ray, this catches a zero direction or zero normal, and avoids dividing by
  // almost nothing.
  if (std::abs(along) < 1e-6f) {
    enter = 0;
    return false;
  }
  enter = dist / along;
  // A plane behind the origin returns false but still leaves its negative distance in enter; an
  // origin exactly on the plane also returns false.
  return enter > 0;
}

// ---- the service --------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<detail::WorldImpl>(world, *this)) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld& PhysicsWorld::Of(World& world) { return world.Service<PhysicsWorld>(); }

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) { impl_->SetIgnored(a, b, ignore); }

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
  return impl_->IsIgnored(*a.impl_, *b.impl_);
}

// The public call speaks of ignoring, the implementation of colliding, hence the negation here and
// in the getter below.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  impl_->SetLayerCollision(a, b, !ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !impl_->LayersCollide(a, b); }

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity(); }
void PhysicsWorld::SetGravity(glm::vec3 g) { impl_->SetGravity(g); }
uint64_t PhysicsWorld::stepCount() const { return impl_->stepCount(); }
uint64_t PhysicsWorld::shapesBuilt() const { return impl_->shapesBuilt(); }
const PhysicsWorld::StepCost& PhysicsWorld::stepCost() const { return impl_->stepCost(); }
void PhysicsWorld::SetStepTiming(bool on) { impl_->SetStepTiming(on); }

// The free functions act on World::Current(); code that works with another world must go through
// PhysicsWorld::Of.
std::optional<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask,
                              bool hitTriggers) {
  return PhysicsWorld::Of(World::Current()).Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}
std::optional<RayHit> Raycast(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers) {
  return Raycast(ray.origin, ray.direction, maxDistance, layerMask, hitTriggers);
}
std::vector<RayHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance, int layerMask,
                               bool hitTriggers) {
  return PhysicsWorld::Of(World::Current())
      .RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
}
void IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  PhysicsWorld::Of(World::Current()).IgnoreCollision(a, b, ignore);
}
void IgnoreLayerCollision(int a, int b, bool ignore) {
  PhysicsWorld::Of(World::Current()).IgnoreLayerCollision(a, b, ignore);
}
void SetLayer(Object& root, int layer) {
  // Checked before the loop, so a bad layer is logged and leaves the colliders as they were.
  if (layer < 0 || layer >= kLayerCount) {
    log::Line("SetLayer: layer must be 0 to 31, got " + std::to_string(layer) + " for '" + root.Path() + "'");
    return;
  }
  for (Collider* c : root.GetComponentsInChildren<Collider>(true)) c->layer = layer;
}

}  // namespace bw::physics
