#include "platform/physics/impl/world_impl.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/log/log.h"
#include "platform/physics/impl/glm_inline.h"

namespace bw::physics::detail {
namespace {

constexpr float kDt = World::kFixedDelta;
// A kinematic body moved further than this in one step (100 m/s) was placed, not driven.
constexpr float kTeleportDistance = 2.0f;
// Unity-like surface friction; Bullet multiplies the two sides' values (0.6 × 0.6 = 0.36).
constexpr float kFriction = 0.6f;

bool Eligible(const Component& c) {
  return c.isActiveAndEnabled() && !c.IsDestroyRequested() && !c.GetObject().IsDestroyRequested();
}

BodyImpl* BodyOf(const Proxy& p) { return p.body ? p.body : (p.collider ? p.collider->body : nullptr); }

// The one collider a Bullet object stands for, when it stands for exactly one.
ColliderImpl* Single(const Proxy& p) {
  if (p.collider) return p.collider;
  if (p.body && p.body->hasSolids && p.body->solids.size() == 1 && !p.body->compound)
    return p.body->solids[0];
  return nullptr;
}

Kind KindOf(const Proxy& p) { return p.body ? p.body->kind : p.collider->kind(); }

}  // namespace

// ---- impl records -------------------------------------------------------------------------------

ColliderImpl::~ColliderImpl() {
  if (world) world->Leave(*this);
}

Kind ColliderImpl::kind() const {
  if (isCharacter) return Kind::Kinematic;
  return body ? body->kind : Kind::Static;
}

BodyImpl::~BodyImpl() {
  if (world) world->Leave(*this);
}

float BodyImpl::Mass() const { return std::max(owner->mass, 1e-4f); }

Kind BodyImpl::DesiredKind() const {
  return owner->isKinematic || forceKinematic ? Kind::Kinematic : Kind::Dynamic;
}

btTransform BodyImpl::Frame(glm::vec3 objectPos, const glm::quat& objectRot) const {
  return ToBt(objectPos + QuatRotate(objectRot, appliedCom), objectRot);
}

ColliderImpl* BodyImpl::Solid(int childIndex) const {
  if (!hasSolids) return nullptr;
  if (!compound) return solids[0];
  if (childIndex < 0 || childIndex >= static_cast<int>(solids.size())) return nullptr;
  return solids[static_cast<size_t>(childIndex)];
}

bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  auto* ca = static_cast<const ColliderImpl*>(a->getUserPointer());
  auto* cb = static_cast<const ColliderImpl*>(b->getUserPointer());
  if (!ca || !cb || !ca->world) return true;
  return ca->world->Allowed(*ca, *cb);
}

// ---- filters ------------------------------------------------------------------------------------

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
  auto* a = static_cast<Proxy*>(o0->getUserPointer());
  auto* b = static_cast<Proxy*>(o1->getUserPointer());
  if (!a || !b)
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  BodyImpl* ba = BodyOf(*a);
  BodyImpl* bb = BodyOf(*b);
  if (ba && ba == bb) return false;  // parts of one body never meet
  if ((a->body && !a->body->hasSolids) || (b->body && !b->body->hasSolids)) return false;
  const Kind ka = KindOf(*a), kb = KindOf(*b);
  const bool ta = a->collider && a->collider->trigger, tb = b->collider && b->collider->trigger;
  // Pairs that can neither push each other nor raise an event are never looked at.
  if (ta || tb) return !(ka == Kind::Static && kb == Kind::Static);
  return ka == Kind::Dynamic || kb == Kind::Dynamic;
}

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  auto* pa = static_cast<Proxy*>(a->getUserPointer());
  auto* pb = static_cast<Proxy*>(b->getUserPointer());
  if (!pa || !pb) return true;
  ColliderImpl* ca = Single(*pa);
  ColliderImpl* cb = Single(*pb);
  // Compound children are filtered one by one (ChildPairAllowed).
  return !ca || !cb || world_.Allowed(*ca, *cb);
}

bool Dispatcher::needsResponse(const btCollisionObject* a, const btCollisionObject* b) {
  if (!btCollisionDispatcher::needsResponse(a, b)) return false;
  auto* pa = static_cast<Proxy*>(a->getUserPointer());
  auto* pb = static_cast<Proxy*>(b->getUserPointer());
  if (!pa || !pb) return true;
  if (WorldImpl::Nested(BodyOf(*pa), BodyOf(*pb))) return false;
  ColliderImpl* ca = Single(*pa);
  ColliderImpl* cb = Single(*pb);
  return !ca || !cb || world_.Allowed(*ca, *cb);
}

bool WorldImpl::Nested(const BodyImpl* a, const BodyImpl* b) {
  if (!a || !b || a == b) return false;
  const Object& oa = a->GetObject();
  const Object& ob = b->GetObject();
  return oa.IsChildOf(ob) || ob.IsChildOf(oa);
}

bool WorldImpl::LayersCollide(int a, int b) const {
  a &= 31;
  b &= 31;
  return (layerMasks_[a] >> b) & 1u;
}

void WorldImpl::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    log::Line("IgnoreLayerCollision: layers must be 0 to 31, got " + std::to_string(a) + " and " +
              std::to_string(b));
    return;
  }
  if (LayersCollide(a, b) == collide) return;
  if (collide) {
    layerMasks_[a] |= 1u << b;
    layerMasks_[b] |= 1u << a;
  } else {
    layerMasks_[a] &= ~(1u << b);
    layerMasks_[b] &= ~(1u << a);
  }
  // Cached contacts between now filtered shapes would push on as ghosts.
  for (ColliderImpl* c : colliders_)
    if (c->Live()) CleanPairs(BulletObject(*c));
}

uint64_t WorldImpl::Key(ObjectId a, ObjectId b) {
  const uint64_t lo = std::min(a.slot, b.slot), hi = std::max(a.slot, b.slot);
  return (lo << 32) | hi;
}

void WorldImpl::SetIgnored(const Collider& a, const Collider& b, bool ignore) {
  const uint64_t key = Key(a.Id(), b.Id());
  if (ignore)
    ignored_[key] = {a.Id(), b.Id()};
  else
    ignored_.erase(key);
  for (const Collider* c : {&a, &b})
    if (c->impl_->world == this && c->impl_->Live()) CleanPairs(BulletObject(*c->impl_));
  if (!ignore) return;
  // A touching pair ends now, without an exit.
  if (const uint32_t* at = pairIndex_.Find(key)) pairs_[*at].category = Category::None;
}

bool WorldImpl::IsIgnored(const ColliderImpl& a, const ColliderImpl& b) const {
  if (ignored_.empty()) return false;
  auto it = ignored_.find(Key(a.owner->Id(), b.owner->Id()));
  if (it == ignored_.end()) return false;
  const ObjectId ia = a.owner->Id(), ib = b.owner->Id();
  return (it->second.a == ia && it->second.b == ib) || (it->second.a == ib && it->second.b == ia);
}

bool WorldImpl::Allowed(const ColliderImpl& a, const ColliderImpl& b) const {
  return LayersCollide(a.layer, b.layer) && !IsIgnored(a, b);
}

Category WorldImpl::Classify(const ColliderImpl& a, const ColliderImpl& b) const {
  if (a.body && a.body == b.body) return Category::None;
  const Kind ka = a.kind(), kb = b.kind();
  if (a.trigger || b.trigger)
    return ka == Kind::Static && kb == Kind::Static ? Category::None : Category::Trigger;
  if (a.isCharacter || b.isCharacter) return Category::None;  // a character only hears its own hits
  return ka == Kind::Dynamic || kb == Kind::Dynamic ? Category::Collision : Category::None;
}

Object& WorldImpl::ContactObject(const ColliderImpl& c) {
  return c.body ? c.body->GetObject() : c.owner->GetObject();
}

// ---- contact bookkeeping's index -------------------------------------------------------------------

void KeyIndex::Clear() {
  list_.clear();
  map_.clear();
  hashed_ = false;
}

const uint32_t* KeyIndex::Find(uint64_t key) const {
  if (hashed_) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  for (const auto& [k, v] : list_)
    if (k == key) return &v;
  return nullptr;
}

std::pair<uint32_t, bool> KeyIndex::TryEmplace(uint64_t key, uint32_t index) {
  if (const uint32_t* at = Find(key)) return {*at, false};
  Set(key, index);
  return {index, true};
}

void KeyIndex::Set(uint64_t key, uint32_t index) {
  if (hashed_) {
    map_[key] = index;
    return;
  }
  for (auto& [k, v] : list_)
    if (k == key) {
      v = index;
      return;
    }
  if (list_.size() < kListMax) {
    list_.emplace_back(key, index);
    return;
  }
  map_.insert(list_.begin(), list_.end());
  map_[key] = index;
  list_.clear();
  hashed_ = true;
}

void KeyIndex::Erase(uint64_t key) {
  if (hashed_) {
    map_.erase(key);
    return;
  }
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].first == key) {
      list_[i] = list_.back();
      list_.pop_back();
      return;
    }
}

// ---- construction -------------------------------------------------------------------------------

namespace {
// Bullet's allocations go through malloc and crash on a null result. Routed here, running out of
// memory takes the same way as in the rest of the program: the new-handler (the executable's
// one line and exit), else std::bad_alloc.
void* PhysicsAlloc(size_t size) {
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
void PhysicsFree(void* p) { std::free(p); }
}  // namespace

WorldImpl::WorldImpl(World& world, PhysicsWorld& owner) : world_(world), owner_(owner) {
  // Freeing stays std::free, so blocks allocated before this call are freed alike.
  btAlignedAllocSetCustom(PhysicsAlloc, PhysicsFree);
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<Dispatcher>(config_.get(), *this);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                        config_.get());
  dynamics_->setGravity(ToBt(gravity_));
  filter_.world = this;
  dynamics_->getPairCache()->setOverlapFilterCallback(&filter_);
  // Process-wide hooks of Bullet; they read only what each shape carries, so several worlds
  // share them safely.
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  for (uint32_t& m : layerMasks_) m = ~0u;
  stepHook_ = world.AddHook(Phase::FixedSimulate, [this] { FixedStep(); });
  particleHook_ = world.AddHook(Phase::Clips, [this] { AdvanceParticles(world_.deltaTime()); });
  (void)owner_;
}

WorldImpl::~WorldImpl() {
  world_.RemoveHook(stepHook_);
  world_.RemoveHook(particleHook_);
  while (!colliders_.empty()) Leave(*colliders_.back());
  while (!bodies_.empty()) Leave(*bodies_.back());
  while (!particles_.empty()) Leave(*particles_.back());
}

void WorldImpl::RemoveListener(StepListener* l) { std::erase(listeners_, l); }

// ---- membership ---------------------------------------------------------------------------------

void WorldImpl::Join(ColliderImpl& c) {
  if (c.world == this) return;
  if (c.world) c.world->Leave(c);
  c.world = this;
  c.state = State::Pending;
  c.serial = nextSerial_++;
  c.listIndex = colliders_.size();
  colliders_.push_back(&c);
  dirty_ = true;
}

void WorldImpl::Leave(ColliderImpl& c) {
  if (c.world != this) return;
  if (c.state == State::In) Unplace(c);
  const size_t i = c.listIndex;
  colliders_[i] = colliders_.back();
  colliders_[i]->listIndex = i;
  colliders_.pop_back();
  c.state = State::Out;
  c.world = nullptr;
  ++c.epoch;
}

void WorldImpl::Join(BodyImpl& b) {
  if (b.world == this) return;
  if (b.world) b.world->Leave(b);
  b.world = this;
  b.state = State::Pending;
  b.listIndex = bodies_.size();
  bodies_.push_back(&b);
  dirty_ = true;
}

void WorldImpl::Leave(BodyImpl& b) {
  if (b.world != this) return;
  if (b.state == State::In) RemoveBody(b);
  const size_t i = b.listIndex;
  bodies_[i] = bodies_.back();
  bodies_[i]->listIndex = i;
  bodies_.pop_back();
  b.state = State::Out;
  b.world = nullptr;
}

void WorldImpl::Join(ParticleSystem& p) {
  if (p.registered_) return;
  p.registered_ = true;
  particles_.push_back(&p);
}

void WorldImpl::Leave(ParticleSystem& p) {
  if (!p.registered_) return;
  p.registered_ = false;
  std::erase(particles_, &p);
}

void WorldImpl::Flush() {
  if (!dirty_ && !rehomeAll_) return;
  dirty_ = false;
  for (size_t i = 0; i < bodies_.size(); ++i)
    if (bodies_[i]->state == State::Pending && Eligible(*bodies_[i]->owner)) AddBody(*bodies_[i]);
  const bool all = rehomeAll_;
  rehomeAll_ = false;
  for (size_t i = 0; i < colliders_.size(); ++i) {
    ColliderImpl& c = *colliders_[i];
    if (c.state == State::Pending) {
      if (Eligible(*c.owner)) Place(c);
    } else if (all && c.state == State::In && !c.isCharacter && ResolveBody(c) != c.body) {
      Unplace(c);
      Place(c);
    }
  }
}

// ---- placement ----------------------------------------------------------------------------------

BodyImpl* WorldImpl::ResolveBody(const ColliderImpl& c) const {
  // The nearest body up the chain that is in the world; a disabled or removed one passes its
  // colliders on to the next one up.
  for (const Object* o = &c.owner->GetObject(); o; o = o->parent())
    for (const auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
        if (rb->impl_->world == this && rb->impl_->state == State::In) return rb->impl_.get();
  return nullptr;
}

ScaledShape WorldImpl::Scaled(const ShapeSpec& sp, const Object& o) {
  // glm::abs's own rule (x >= 0 ? x : -x), written out so that it inlines.
  const glm::vec3 scale = o.lossyScale();
  auto abs = [](float x) { return x >= 0.0f ? x : -x; };
  const glm::vec3 s(abs(scale.x), abs(scale.y), abs(scale.z));
  const float smax = std::max({s.x, s.y, s.z});
  auto atLeast = [](float v) { return std::max(v, 1e-3f); };
  ScaledShape out;
  out.kind = sp.kind;
  switch (sp.kind) {
    case ShapeSpec::Kind::Box:
      out.a = glm::max(sp.halfExtents * s, glm::vec3(1e-3f));
      break;
    case ShapeSpec::Kind::Sphere:
      out.a = {atLeast(sp.radius * smax), 0, 0};
      break;
    case ShapeSpec::Kind::Capsule: {
      const int k = std::clamp(sp.axis, 0, 2);
      const float across = std::max(s[(k + 1) % 3], s[(k + 2) % 3]);
      const float r = atLeast(sp.radius * across);
      const float half = std::max(0.0f, sp.height * s[k] * 0.5f - r);
      out.a = {r, half, float(k)};
      break;
    }
    case ShapeSpec::Kind::Cylinder: {
      const float r = atLeast(sp.halfExtents.x * std::max(s.x, s.z));
      out.a = {r, atLeast(sp.halfExtents.y * s.y), r};
      break;
    }
    case ShapeSpec::Kind::Cone:
      out.a = {atLeast(sp.radius * std::max(s.x, s.z)), atLeast(sp.height * s.y), 0};
      break;
  }
  return out;
}

bool ScaledShape::NearlySame(const ScaledShape& o) const {
  // Relative to the larger side: 1e-5 is far above a float's rounding (6e-8) and far below any
  // size a player could see change. The kept size is the one built, so a slow real change
  // still rebuilds once it has added up.
  constexpr float kTolerance = 1e-5f;
  if (kind != o.kind) return false;
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - o.a[i]) > kTolerance * std::max(std::abs(a[i]), std::abs(o.a[i]))) return false;
  return true;
}

std::unique_ptr<btCollisionShape> WorldImpl::BuildShape(const ScaledShape& s) const {
  std::unique_ptr<btCollisionShape> shape;
  switch (s.kind) {
    case ShapeSpec::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(s.a));
      // Bullet rounds box corners by the margin, inside the given size; thin boxes get less.
      box->setMargin(std::min(0.04f, 0.2f * std::min({s.a.x, s.a.y, s.a.z})));
      shape = std::move(box);
      break;
    }
    case ShapeSpec::Kind::Sphere:
      shape = std::make_unique<btSphereShape>(s.a.x);
      break;
    case ShapeSpec::Kind::Capsule: {
      const float r = s.a.x, height = 2.0f * s.a.y;
      if (height <= 0) {
        shape = std::make_unique<btSphereShape>(r);
      } else if (s.a.z == 0) {
        shape = std::make_unique<btCapsuleShapeX>(r, height);
      } else if (s.a.z == 2) {
        shape = std::make_unique<btCapsuleShapeZ>(r, height);
      } else {
        shape = std::make_unique<btCapsuleShape>(r, height);
      }
      break;
    }
    case ShapeSpec::Kind::Cylinder: {
      auto cyl = std::make_unique<btCylinderShape>(ToBt(s.a));
      cyl->setMargin(std::min(0.04f, 0.2f * std::min(s.a.x, s.a.y)));
      shape = std::move(cyl);
      break;
    }
    case ShapeSpec::Kind::Cone: {
      auto cone = std::make_unique<btConeShape>(s.a.x, s.a.y);
      cone->setMargin(std::min(0.04f, 0.1f * std::min(s.a.x, s.a.y)));
      shape = std::move(cone);
      break;
    }
  }
  return shape;
}

void WorldImpl::WorldPose(const ColliderImpl& c, glm::vec3& pos, glm::quat& rot) const {
  const Object& o = c.owner->GetObject();
  const glm::vec3 centre = c.owner->center;
  pos = centre == glm::vec3(0.0f) ? o.position() : o.TransformPoint(centre);
  // A character's capsule stays upright whatever its object's rotation.
  rot = c.isCharacter ? glm::quat(1, 0, 0, 0) : o.rotation();
}

void WorldImpl::RelativePose(const ColliderImpl& c, glm::vec3& pos, glm::quat& rot) const {
  const BodyImpl& b = *c.body;
  const Object& bo = b.GetObject();
  const Object& o = c.owner->GetObject();
  const glm::vec3 centre = c.owner->center;
  if (&o == &bo) {
    rot = glm::quat(1, 0, 0, 0);
    pos = centre == glm::vec3(0.0f)
              ? -b.appliedCom
              : glm::inverse(bo.rotation()) * (o.TransformPoint(centre) - bo.position()) - b.appliedCom;
    return;
  }
  const glm::quat br = bo.rotation();
  const glm::quat inv = glm::inverse(br);
  const glm::vec3 origin = bo.position() + QuatRotate(br, b.appliedCom);
  pos = QuatRotate(inv, o.TransformPoint(centre) - origin);
  rot = glm::normalize(QuatMul(inv, o.rotation()));
}

btCollisionObject* WorldImpl::BulletObject(ColliderImpl& c) {
  if (c.object) return c.object.get();
  return c.body ? c.body->body.get() : nullptr;
}

void WorldImpl::CleanPairs(btCollisionObject* o) {
  if (o && o->getBroadphaseHandle())
    broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), dispatcher_.get());
}

static void RebuildChain(ColliderImpl& c) {
  c.chain.clear();
  for (const Object* o = &c.owner->GetObject(); o; o = o->parent()) c.chain.push_back(o);
}

static bool ChainSame(const ColliderImpl& c) {
  size_t i = 0;
  for (const Object* o = &c.owner->GetObject(); o; o = o->parent(), ++i)
    if (i >= c.chain.size() || c.chain[i] != o) return false;
  return i == c.chain.size();
}

void WorldImpl::Place(ColliderImpl& c) {
  c.isCharacter = dynamic_cast<CharacterController*>(c.owner) != nullptr;
  c.body = c.isCharacter ? nullptr : ResolveBody(c);
  c.host = &c.owner->GetObject();
  c.trigger = c.owner->isTrigger && !c.isCharacter;
  c.layer = c.owner->layer;
  c.dims = Scaled(*c.owner);
  c.seen.valid = false;
  c.shape = BuildShape(c.dims);
  ++shapesBuilt_;
  c.shape->setUserPointer(&c);
  RebuildChain(c);
  c.state = State::In;
  if (c.isCharacter) {
    c.role = Role::Character;
    AddStandalone(c);
  } else if (c.trigger) {
    c.role = Role::Trigger;
    if (c.body) c.body->triggers.push_back(&c);
    AddStandalone(c);
  } else if (c.body) {
    c.role = Role::BodyChild;
    c.bodyHost = &c.body->GetObject();
    c.body->solids.push_back(&c);
    RelativePose(c, c.pos, c.rot);
    RebuildBodyShape(*c.body);
  } else {
    c.role = Role::StaticSolid;
    AddStandalone(c);
  }
}

void WorldImpl::AddStandalone(ColliderImpl& c) {
  WorldPose(c, c.pos, c.rot);
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(c.shape.get());
  o->setUserPointer(&c.proxy);
  o->setWorldTransform(ToBt(c.pos, c.rot));
  o->setInterpolationWorldTransform(o->getWorldTransform());
  o->setFriction(kFriction);
  int flags = o->getCollisionFlags();
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |=
      c.kind() == Kind::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  o->setCollisionFlags(flags);
  o->setActivationState(DISABLE_DEACTIVATION);
  dynamics_->addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  c.object = std::move(o);
}

void WorldImpl::Unplace(ColliderImpl& c) {
  ++c.epoch;
  if (c.role == Role::BodyChild && c.body) {
    std::erase(c.body->solids, &c);
    // The compound must drop the shape before the shape goes.
    RebuildBodyShape(*c.body);
  } else {
    if (c.role == Role::Trigger && c.body) std::erase(c.body->triggers, &c);
    if (c.object) dynamics_->removeCollisionObject(c.object.get());
    c.object.reset();
  }
  c.shape.reset();
  c.body = nullptr;
  c.role = Role::None;
  c.state = State::Pending;
  dirty_ = true;
}

void WorldImpl::AddBody(BodyImpl& b) {
  const Object& o = b.GetObject();
  b.kind = b.DesiredKind();
  b.appliedCom = b.owner->centerOfMass;
  if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
  b.hasSolids = false;
  b.localInertia = btVector3(0.1f, 0.1f, 0.1f);  // a 0.5 m sphere per kilogram
  const btTransform t = b.Frame(o.position(), o.rotation());
  b.motion.target = t;
  btRigidBody::btRigidBodyConstructionInfo ci(b.kind == Kind::Dynamic ? b.Mass() : 0.0f, &b.motion,
                                              b.placeholder.get(), b.localInertia * b.Mass());
  ci.m_startWorldTransform = t;
  ci.m_friction = kFriction;
  ci.m_linearDamping = 0;
  ci.m_angularDamping = 0;
  ci.m_linearSleepingThreshold = 0;
  ci.m_angularSleepingThreshold = 0;
  b.body = std::make_unique<btRigidBody>(ci);
  btRigidBody& rb = *b.body;
  rb.setUserPointer(&b.proxy);
  // Gravity is set per body; the gyroscopic term is off, as in most game engines.
  rb.setFlags((rb.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  if (b.kind == Kind::Kinematic)
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  rb.setActivationState(DISABLE_DEACTIVATION);
  if (b.kind == Kind::Dynamic) {
    rb.setLinearVelocity(ToBt(b.velocity));
    rb.setAngularVelocity(ToBt(b.angular));
  }
  UpdateMass(b);
  dynamics_->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.lastPos = o.position();
  b.lastRot = o.rotation();
  b.appliedConstraints = -1;
  b.state = State::In;
  rehomeAll_ = true;
}

void WorldImpl::RemoveBody(BodyImpl& b) {
  for (StepListener* l : listeners_) l->BodyLeaving(b);
  if (b.body) {
    b.velocity = ToGlm(b.body->getLinearVelocity());
    b.angular = ToGlm(b.body->getAngularVelocity());
  }
  // Its colliders leave with it and come back, static or part of a body further up, at the
  // next flush. Their pairs end silently.
  std::vector<ColliderImpl*> members = b.solids;
  members.insert(members.end(), b.triggers.begin(), b.triggers.end());
  b.solids.clear();
  b.triggers.clear();
  for (ColliderImpl* c : members) {
    ++c->epoch;
    if (c->object) dynamics_->removeCollisionObject(c->object.get());
    c->object.reset();
    c->body = nullptr;
    c->role = Role::None;
    c->state = State::Pending;
  }
  if (b.body) dynamics_->removeRigidBody(b.body.get());
  b.body.reset();
  b.compound.reset();
  for (ColliderImpl* c : members) c->shape.reset();
  b.state = State::Pending;
  dirty_ = true;
  rehomeAll_ = true;
}

void WorldImpl::RebuildBodyShape(BodyImpl& b) {
  if (!b.body) return;
  btCollisionShape* shape = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  const bool hadSolids = b.hasSolids;
  b.hasSolids = !b.solids.empty();
  if (!b.hasSolids) {
    shape = b.placeholder.get();
    b.localInertia = btVector3(0.1f, 0.1f, 0.1f);
  } else {
    const ColliderImpl& first = *b.solids[0];
    if (b.solids.size() == 1 && first.pos == glm::vec3(0.0f) && first.rot == glm::quat(1, 0, 0, 0)) {
      shape = first.shape.get();
    } else {
      compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
      for (const ColliderImpl* s : b.solids) compound->addChildShape(ToBt(s->pos, s->rot), s->shape.get());
      shape = compound.get();
    }
    shape->calculateLocalInertia(1.0f, b.localInertia);
  }
  btRigidBody& rb = *b.body;
  const bool inBullet = rb.getBroadphaseHandle() != nullptr;
  // A body gaining or losing its first solid pairs differently: let the broadphase look again.
  if (inBullet && hadSolids != b.hasSolids) dynamics_->removeRigidBody(&rb);
  rb.setCollisionShape(shape);
  b.compound = std::move(compound);
  UpdateMass(b);
  btVector3 mn, mx;
  shape->getAabb(btTransform::getIdentity(), mn, mx);
  const btVector3 ext = mx - mn;
  const float smallest = float(std::min({ext.x(), ext.y(), ext.z()}));
  // Fast bodies (a shell at 200 m/s) are swept so they do not pass through walls.
  rb.setCcdMotionThreshold(std::max(0.01f, 0.5f * smallest));
  rb.setCcdSweptSphereRadius(std::max(0.005f, 0.2f * smallest));
  if (inBullet && hadSolids != b.hasSolids) {
    dynamics_->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    rb.setActivationState(DISABLE_DEACTIVATION);
  } else if (inBullet) {
    CleanPairs(&rb);
    dynamics_->updateSingleAabb(&rb);
  }
}

void WorldImpl::UpdateMass(BodyImpl& b) {
  btRigidBody& rb = *b.body;
  const float m = b.Mass();
  if (b.kind == Kind::Kinematic)
    rb.setMassProps(0, btVector3(0, 0, 0));
  else
    rb.setMassProps(m, b.localInertia * m);
  rb.updateInertiaTensor();
  b.appliedMass = m;
  b.appliedGravity = b.owner->useGravity;
  rb.setGravity(b.kind == Kind::Dynamic && b.appliedGravity ? ToBt(gravity_) : btVector3(0, 0, 0));
}

void WorldImpl::SetKind(BodyImpl& b, Kind kind) {
  btRigidBody& rb = *b.body;
  dynamics_->removeRigidBody(&rb);
  int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (kind == Kind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  b.kind = kind;
  UpdateMass(b);
  // Both ways the body starts from rest: a kinematic one gets its velocity from its moves.
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  b.motion.target = rb.getWorldTransform();
  dynamics_->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  rb.setActivationState(DISABLE_DEACTIVATION);
  // Its triggers pair by the body's kind: let the broadphase look at them again.
  for (ColliderImpl* t : b.triggers) {
    dynamics_->removeCollisionObject(t->object.get());
    dynamics_->addCollisionObject(t->object.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
  }
}

// ---- the step -----------------------------------------------------------------------------------

namespace {
// The clock of the step's marks: the processor's time-stamp counter where there is one (a
// third of a steady-clock read on this kind of machine, which matters at eight reads against
// a step of a few microseconds), else the steady clock in nanoseconds.
uint64_t Ticks() {
#if defined(__x86_64__)
  return __builtin_ia32_rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}
}  // namespace

const PhysicsWorld::StepCost& WorldImpl::stepCost() const {
  // Ticks to seconds by the steady clock over the world's life so far.
  if (firstTick_ == 0) return cost_;  // never timed: all zero
  const uint64_t ticks = Ticks() - firstTick_;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstTime_).count();
  const double perTick = ticks > 0 ? seconds / static_cast<double>(ticks) : 0;
  cost_ = {ticks_.sync * perTick, ticks_.vehicles * perTick, ticks_.simulate * perTick,
           ticks_.writeBack * perTick, ticks_.contacts * perTick};
  return cost_;
}

void WorldImpl::FixedStep() {
  // Eight clock marks per step tell the benchmarks how the wrapper compares with the
  // simulation; a run that does not ask for them (the game) does without.
  const bool timed = timing_;
  if (timed && firstTick_ == 0) {
    firstTick_ = Ticks();
    firstTime_ = std::chrono::steady_clock::now();
  }
  uint64_t mark = timed ? Ticks() : 0;
  auto add = [&mark, timed](double& into) {
    if (!timed) return;
    const uint64_t now = Ticks();
    into += static_cast<double>(now - mark);
    mark = now;
  };
  for (StepListener* l : listeners_) l->PreSync();
  add(ticks_.vehicles);
  Flush();
  SyncBodies();
  SyncColliders();
  add(ticks_.sync);
  for (StepListener* l : listeners_) l->PreStep(kDt);
  add(ticks_.vehicles);
  dynamics_->stepSimulation(kDt, 0, kDt);
  ++steps_;
  add(ticks_.simulate);
  WriteBack();
  add(ticks_.writeBack);
  for (StepListener* l : listeners_) l->PostStep();
  add(ticks_.vehicles);
  CollectContacts();
  DispatchContacts();
  add(ticks_.contacts);
}

namespace {
// Equal to the bit: a signed zero or a NaN counts as a change.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void WorldImpl::SyncBodies() {
  for (size_t i = 0; i < bodies_.size(); ++i) {
    BodyImpl& b = *bodies_[i];
    if (b.state != State::In) continue;
    const Rigidbody& rb = *b.owner;
    btRigidBody& body = *b.body;
    const Kind want = b.DesiredKind();
    // A body that has just become kinematic takes its target from its object below.
    const bool becameKinematic = want != b.kind && want == Kind::Kinematic;
    if (want != b.kind) SetKind(b, want);
    const Object& o = b.GetObject();
    if (rb.centerOfMass != b.appliedCom) {
      b.appliedCom = rb.centerOfMass;
      for (ColliderImpl* s : b.solids) RelativePose(*s, s->pos, s->rot);
      RebuildBodyShape(b);
      b.lastPos = glm::vec3(std::nanf(""));  // place the new frame below
    }
    if (b.Mass() != b.appliedMass || rb.useGravity != b.appliedGravity) UpdateMass(b);
    if (rb.constraints != b.appliedConstraints) {
      const int c = rb.constraints;
      body.setLinearFactor(btVector3(c & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                     c & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                     c & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
      body.setAngularFactor(btVector3(c & RigidbodyConstraints::FreezeRotationX ? 0 : 1,
                                      c & RigidbodyConstraints::FreezeRotationY ? 0 : 1,
                                      c & RigidbodyConstraints::FreezeRotationZ ? 0 : 1));
      b.appliedConstraints = c;
    }
    const glm::vec3 p = o.position();
    const glm::quat q = o.rotation();
    if (b.kind == Kind::Kinematic) {
      // Not moved since its pose was last handed over (the same bits; the new frame of a changed
      // centre of mass compares unequal): its target, and the simulation's pose after the last
      // step, are already that pose's frame.
      if (!becameKinematic && SameBits(p, b.lastPos) && SameBits(q, b.lastRot)) {
        b.dv = b.angularImpulse = b.dw = glm::vec3(0.0f);
        continue;
      }
      // The simulation turns the move into a velocity, so the body pushes what it meets. A jump
      // of more than kTeleportDistance in one step is a placement, not a motion: it pushes nothing.
      const btTransform t = b.Frame(p, q);
      if (t.getOrigin().distance2(body.getWorldTransform().getOrigin()) >
          kTeleportDistance * kTeleportDistance) {
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        dynamics_->updateSingleAabb(&body);
      }
      b.motion.target = t;
      b.lastPos = p;
      b.lastRot = q;
    } else {
      if (p != b.lastPos || q != b.lastRot) {  // a script moved it: teleport
        const btTransform t = b.Frame(p, q);
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        b.motion.target = t;
        dynamics_->updateSingleAabb(&body);
        b.lastPos = p;
        b.lastRot = q;
      }
      const btVector3 lf = body.getLinearFactor(), af = body.getAngularFactor();
      btVector3 v = body.getLinearVelocity() + ToBt(b.dv) * lf;
      btVector3 w = body.getAngularVelocity() +
                    (ToBt(b.dw) + body.getInvInertiaTensorWorld() * ToBt(b.angularImpulse)) * af;
      v *= 1.0f / (1.0f + std::max(0.0f, rb.drag) * kDt);
      w *= 1.0f / (1.0f + std::max(0.0f, rb.angularDrag) * kDt);
      body.setLinearVelocity(v);
      body.setAngularVelocity(w);
      b.stepVelocity = ToGlm(v);
    }
    b.dv = b.angularImpulse = b.dw = glm::vec3(0.0f);
  }
}

namespace {
void Prefetch(const void* at, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(static_cast<const char*>(at) + i);
}
}  // namespace

void WorldImpl::SyncColliders() {
  // The walk is bound by memory latency (a frame of scripts runs between two steps and takes
  // the caches): the records of every collider are asked for ahead, in two rounds (its record;
  // then its component, its object and its body's object, which the record points to), so that
  // their misses overlap instead of adding up.
  for (const ColliderImpl* c : colliders_) Prefetch(c, sizeof(ColliderImpl));
  for (const ColliderImpl* c : colliders_) {
    if (c->state != State::In) continue;
    Prefetch(c->owner, sizeof(Collider) + 16);
    Prefetch(c->host->localTransformAt(), 64);
    if (c->role == Role::BodyChild) Prefetch(c->bodyHost->localTransformAt(), 64);
  }
  for (size_t i = 0; i < colliders_.size(); ++i) {
    ColliderImpl& c = *colliders_[i];
    if (c.state != State::In) continue;
    const Collider& col = *c.owner;
    const bool trig = col.isTrigger && !c.isCharacter;
    // Nothing it is built from changed (a re-parent changes the version too): nothing to do.
    const Object& o = *c.host;
    ColliderImpl::Seen now{true, o.transformVersion(),
                           c.role == Role::BodyChild ? c.bodyHost->transformVersion() : 0u, col.Shape(),
                           col.center};
    if (trig == c.trigger && col.layer == c.layer && now == c.seen) continue;
    if (trig != c.trigger || !ChainSame(c)) {
      if (trig != c.trigger || (!c.isCharacter && ResolveBody(c) != c.body)) {
        Unplace(c);
        Place(c);
        continue;
      }
      RebuildChain(c);
    }
    if (col.layer != c.layer) {
      c.layer = col.layer;
      CleanPairs(BulletObject(c));
    }
    c.seen = now;
    const ScaledShape dims = Scaled(now.shape, o);
    if (!dims.NearlySame(c.dims)) {
      std::unique_ptr<btCollisionShape> old = std::move(c.shape);
      c.dims = dims;
      c.shape = BuildShape(dims);
      ++shapesBuilt_;
      c.shape->setUserPointer(&c);
      if (c.object) {
        c.object->setCollisionShape(c.shape.get());
        CleanPairs(c.object.get());
        dynamics_->updateSingleAabb(c.object.get());
      } else if (c.body) {
        RebuildBodyShape(*c.body);
      }
    }
    glm::vec3 p;
    glm::quat q;
    if (c.role == Role::BodyChild) {
      RelativePose(c, p, q);
      if (p != c.pos || q != c.rot) {
        c.pos = p;
        c.rot = q;
        BodyImpl& b = *c.body;
        if (b.compound) {
          const auto it = std::find(b.solids.begin(), b.solids.end(), &c);
          b.compound->updateChildTransform(static_cast<int>(it - b.solids.begin()), ToBt(p, q), true);
        } else {
          RebuildBodyShape(b);  // alone but no longer centred: becomes a compound
        }
      }
    } else {
      WorldPose(c, p, q);
      if (p != c.pos || q != c.rot) {
        c.pos = p;
        c.rot = q;
        // No bounds update here: every collision object of ours is kept active, so the step
        // that follows at once recomputes the bounds of each before it looks for pairs.
        c.object->setWorldTransform(ToBt(p, q));
      }
    }
  }
  Flush();
}

void WorldImpl::WriteBack() {
  for (size_t i = 0; i < bodies_.size(); ++i) {
    BodyImpl& b = *bodies_[i];
    if (b.state != State::In) continue;
    if (b.kind == Kind::Kinematic) {
      b.stepVelocity = ToGlm(b.body->getLinearVelocity());
      continue;
    }
    const btTransform& t = b.body->getWorldTransform();
    const glm::quat q = glm::normalize(ToGlm(t.getRotation()));
    const glm::vec3 p = ToGlm(t.getOrigin()) - QuatRotate(q, b.appliedCom);
    Object& o = b.GetObject();
    o.SetPositionAndRotation(p, q);
    b.lastPos = o.position();
    b.lastRot = o.rotation();
    for (ColliderImpl* tr : b.triggers) {
      WorldPose(*tr, tr->pos, tr->rot);
      tr->object->setWorldTransform(ToBt(tr->pos, tr->rot));
      dynamics_->updateSingleAabb(tr->object.get());
    }
  }
}

// ---- contacts -----------------------------------------------------------------------------------

void WorldImpl::CollectContacts() {
  observations_.clear();
  observationIndex_.Clear();
  points_.clear();
  struct Tagged {
    uint32_t observation;
    RawPoint point;
  };
  static thread_local std::vector<Tagged> tagged;
  tagged.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    auto* pa = static_cast<Proxy*>(m->getBody0()->getUserPointer());
    auto* pb = static_cast<Proxy*>(m->getBody1()->getUserPointer());
    if (!pa || !pb) continue;
    // The points of one manifold nearly always name the same two colliders: look them up once.
    ColliderImpl *lastA = nullptr, *lastB = nullptr;
    uint32_t lastObservation = 0;
    bool lastUsable = false;
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() >= kContactOffset) continue;
      ColliderImpl* ca = pa->collider ? pa->collider : pa->body->Solid(pt.m_index0);
      ColliderImpl* cb = pb->collider ? pb->collider : pb->body->Solid(pt.m_index1);
      if (ca != lastA || cb != lastB) {
        lastA = ca;
        lastB = cb;
        lastUsable = false;
        if (!ca || !cb || ca == cb || !ca->Live() || !cb->Live()) continue;
        const Category cat = Classify(*ca, *cb);
        if (cat == Category::None || !Allowed(*ca, *cb)) continue;
        const uint64_t key = Key(ca->owner->Id(), cb->owner->Id());
        const auto [index, fresh] =
            observationIndex_.TryEmplace(key, static_cast<uint32_t>(observations_.size()));
        if (fresh) {
          if (ca->serial <= cb->serial)
            observations_.push_back({ca, cb, cat, 0, 0, -1});
          else
            observations_.push_back({cb, ca, cat, 0, 0, -1});
        }
        lastObservation = index;
        lastUsable = true;
      }
      if (!lastUsable) continue;
      const Observation& ob = observations_[lastObservation];
      if (ob.category != Category::Collision) continue;
      const glm::vec3 nb = ToGlm(pt.m_normalWorldOnB);  // from b towards a
      tagged.push_back({lastObservation,
                        {(ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f,
                         ob.a == ca ? nb : -nb, float(pt.getDistance())}});
    }
  }
  // Group the points by observation (counting sort keeps the simulation's order within one).
  for (const Tagged& t : tagged) ++observations_[t.observation].pointCount;
  uint32_t at = 0;
  for (Observation& ob : observations_) {
    ob.firstPoint = at;
    at += ob.pointCount;
    ob.pointCount = 0;
  }
  points_.resize(at);
  for (const Tagged& t : tagged) {
    Observation& ob = observations_[t.observation];
    points_[ob.firstPoint + ob.pointCount++] = t.point;
  }
}

bool WorldImpl::SideValid(const Side& s) const {
  auto* c = static_cast<Collider*>(bw::detail::Resolve(s.id));
  return c && c->impl_.get() == s.impl && s.impl->epoch == s.epoch;
}

bool WorldImpl::SideLive(const Side& s) const {
  return SideValid(s) && s.impl->state == State::In && s.impl->world == this;
}

void WorldImpl::DispatchContacts() {
  for (Pair& p : pairs_) p.observation = -1;
  for (size_t i = 0; i < observations_.size(); ++i) {
    Observation& ob = observations_[i];
    const uint32_t* at = pairIndex_.Find(Key(ob.a->owner->Id(), ob.b->owner->Id()));
    if (!at) continue;
    Pair& p = pairs_[*at];
    const bool same = (p.a.impl == ob.a && p.b.impl == ob.b) || (p.a.impl == ob.b && p.b.impl == ob.a);
    if (p.observation == -1 && same && p.category == ob.category && SideValid(p.a) && SideValid(p.b)) {
      p.observation = static_cast<int>(i);
      ob.pair = static_cast<int>(*at);
    }
  }
  auto side = [](ColliderImpl* c) { return Side{c->owner->Id(), c->epoch, c}; };
  // Pairs that begin in the same step are taken in the order their colliders joined the world.
  std::vector<uint32_t>& fresh = fresh_;
  fresh.clear();
  for (size_t i = 0; i < observations_.size(); ++i)
    if (observations_[i].pair == -1) fresh.push_back(static_cast<uint32_t>(i));
  const auto before = [&](uint32_t x, uint32_t y) {
    const Observation& a = observations_[x];
    const Observation& b = observations_[y];
    return a.a->serial != b.a->serial ? a.a->serial < b.a->serial : a.b->serial < b.b->serial;
  };
  // The few pairs of a usual step by insertion (the same stable order, without the temporary
  // buffer std::stable_sort allocates).
  if (fresh.size() <= 32) {
    for (size_t i = 1; i < fresh.size(); ++i)
      for (size_t j = i; j > 0 && before(fresh[j], fresh[j - 1]); --j) std::swap(fresh[j], fresh[j - 1]);
  } else {
    std::stable_sort(fresh.begin(), fresh.end(), before);
  }
  events_.clear();
  for (Category cat : {Category::Trigger, Category::Collision}) {
    for (const Pair& p : pairs_) {
      if (p.category != cat || p.observation != -1) continue;
      // A pair that stopped because a side left the world, or a filter now forbids it, ends
      // without an exit.
      if (!SideLive(p.a) || !SideLive(p.b)) continue;
      if (!Allowed(*p.a.impl, *p.b.impl) || Classify(*p.a.impl, *p.b.impl) != cat) continue;
      events_.push_back({p.a, p.b, cat, Event::Exit, -1});
    }
    for (uint32_t i : fresh) {
      const Observation& ob = observations_[i];
      if (ob.category == cat)
        events_.push_back({side(ob.a), side(ob.b), cat, Event::Enter, static_cast<int>(i)});
    }
    for (const Pair& p : pairs_)
      if (p.category == cat && p.observation != -1)
        events_.push_back({p.a, p.b, cat, Event::Stay, p.observation});
  }
  // The pairs from now on: those going on, in the order they began, then the new ones. The
  // index keeps its entries for the pairs going on (no allocation for them).
  std::vector<Pair>& next = nextPairs_;
  next.clear();
  for (const Pair& p : pairs_)
    if (p.observation != -1)
      next.push_back(p);
    else
      pairIndex_.Erase(Key(p.a.id, p.b.id));
  for (uint32_t i : fresh)
    next.push_back({side(observations_[i].a), side(observations_[i].b), observations_[i].category, -1});
  pairs_.swap(next);
  for (size_t i = 0; i < pairs_.size(); ++i)
    pairIndex_.Set(Key(pairs_[i].a.id, pairs_[i].b.id), static_cast<uint32_t>(i));

  for (const PendingEvent& e : events_) {
    if (!SideLive(e.a) || !SideLive(e.b)) continue;
    Deliver(e, true);
    if (!SideLive(e.a) || !SideLive(e.b)) continue;
    Deliver(e, false);
  }
}

namespace {
template <class Fn>
void SendToObject(Object& o, const char* name, Fn&& call) {
  if (!o.activeInHierarchy()) return;
  const size_t n = o.components().size();
  for (size_t i = 0; i < n && i < o.components().size(); ++i) {
    Component* c = o.components()[i].get();
    if (c->IsDestroyRequested()) continue;
    try {
      call(*c);
    } catch (...) {
      World::Guard(*c, name, [] { throw; });
    }
  }
}
}  // namespace

void WorldImpl::Deliver(const PendingEvent& e, bool aSide) {
  const Side& self = aSide ? e.a : e.b;
  const Side& other = aSide ? e.b : e.a;
  ColliderImpl& me = *self.impl;
  ColliderImpl& them = *other.impl;
  Object& own = me.owner->GetObject();
  Object* bodyObject = me.body ? &me.body->GetObject() : nullptr;
  if (bodyObject == &own) bodyObject = nullptr;
  static constexpr const char* kTriggerNames[] = {"OnTriggerExit", "OnTriggerEnter", "OnTriggerStay"};
  static constexpr const char* kCollisionNames[] = {"OnCollisionExit", "OnCollisionEnter", "OnCollisionStay"};
  const int ev = static_cast<int>(e.event);
  if (e.category == Category::Trigger) {
    Collider& arg = *them.owner;
    auto call = [&](Component& c) {
      switch (e.event) {
        case Event::Exit:
          c.OnTriggerExit(arg);
          break;
        case Event::Enter:
          c.OnTriggerEnter(arg);
          break;
        case Event::Stay:
          c.OnTriggerStay(arg);
          break;
      }
    };
    SendToObject(own, kTriggerNames[ev], call);
    if (bodyObject && SideLive(e.a) && SideLive(e.b)) SendToObject(*bodyObject, kTriggerNames[ev], call);
    return;
  }
  Collision& col = scratch_;
  col.collider = them.owner;
  col.object = &ContactObject(them);
  col.rigidbody = them.body ? them.body->owner : nullptr;
  col.contacts.clear();
  if (e.observation >= 0) {
    const Observation& ob = observations_[static_cast<size_t>(e.observation)];
    const float sign = ob.a == &me ? 1.0f : -1.0f;
    for (uint32_t k = 0; k < ob.pointCount; ++k) {
      const RawPoint& rp = points_[ob.firstPoint + k];
      col.contacts.push_back({rp.point, rp.normalOnB * sign, rp.separation, me.owner, them.owner});
    }
  }
  const glm::vec3 mine = me.body ? me.body->stepVelocity : glm::vec3(0.0f);
  const glm::vec3 theirs = them.body ? them.body->stepVelocity : glm::vec3(0.0f);
  col.relativeVelocity = mine - theirs;
  auto call = [&](Component& c) {
    switch (e.event) {
      case Event::Exit:
        c.OnCollisionExit(col);
        break;
      case Event::Enter:
        c.OnCollisionEnter(col);
        break;
      case Event::Stay:
        c.OnCollisionStay(col);
        break;
    }
  };
  SendToObject(own, kCollisionNames[ev], call);
  if (bodyObject && SideLive(e.a) && SideLive(e.b)) SendToObject(*bodyObject, kCollisionNames[ev], call);
}

void WorldImpl::AdvanceParticles(float dt) {
  if (particles_.empty()) return;
  Flush();
  std::vector<ParticleSystem*> systems = particles_;  // callbacks may start or stop systems
  for (ParticleSystem* p : systems)
    if (std::find(particles_.begin(), particles_.end(), p) != particles_.end()) p->Advance(dt);
}

}  // namespace bw::physics::detail
