// Character movement: a capsule moved by sweeps in three passes (up by the step offset, along,
// down again), sliding along what it meets.
#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/physics/impl/world_impl.h"

namespace bw::physics {
namespace detail {
namespace {

// Gap left short of a hit so the next sweep does not start touching.
constexpr float kGap = 1e-4f;

// A Bullet object's user pointer leads to a Proxy that names either a single collider or a body;
// for a body the child index picks the solid that was touched. Null means the object has no Proxy.
ColliderImpl* ColliderOf(const btCollisionObject* o, int childIndex) {
  auto* p = static_cast<const Proxy*>(o->getUserPointer());
  if (!p) return nullptr;
  return p->collider ? p->collider : p->body->Solid(childIndex);
}

// The coarse filter run before any shape test. For a body it can only ask whether there are solids
// at all, since the child is not known yet; the callbacks below repeat the trigger and layer tests
// on the collider actually hit.
bool Blocks(const WorldImpl& w, const ColliderImpl& self, const btCollisionObject* o) {
  if (o == self.object.get()) return false;
  auto* p = static_cast<const Proxy*>(o->getUserPointer());
  if (!p) return false;
  if (p->body) return p->body->hasSolids;
  return !p->collider->trigger && w.Allowed(self, *p->collider);
}

// The defaults describe a free path: no hit, and the whole distance available.
struct Sweep {
  bool hit = false;
  float fraction = 1;
  glm::vec3 normal{0.0f}, point{0.0f};
  ColliderImpl* collider = nullptr;
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const WorldImpl* world;
  const ColliderImpl* self;
  btVector3 dir;
  Sweep best;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Blocks(*world, *self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // The shape info can be null, in which case index 0 is used; ColliderOf needs the index for
    // bodies alone.
    ColliderImpl* c =
        ColliderOf(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0);
    if (!c || !c->Live() || c->trigger || !world->Allowed(*self, *c)) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Moving away from a surface, or along it, is never blocked by it.
    if (n.dot(dir) >= -1e-5f) return m_closestHitFraction;
    // The fraction starts at 1 and the test is strict, so the nearest blocking surface wins and a
    // tie keeps the first one reported. The rejections above return the fraction unchanged, so an
    // ignored surface cannot hide one behind it.
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      best = {true, float(r.m_hitFraction), ToGlm(n.normalized()), ToGlm(r.m_hitPointLocal), c};
    }
    return m_closestHitFraction;
  }
};

// Keeps the deepest overlap as a vector that would undo it: 0.03 deep in a floor with normal (0,
// 1, 0) gives a push of (0, 0.03, 0).
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  const WorldImpl* world;
  const ColliderImpl* self;
  glm::vec3 push{0.0f};
  float deepest = 0;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Blocks(*world, *self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    const float d = float(cp.getDistance());
    // Bullet reports overlap as a negative distance; zero or more is mere closeness and needs no
    // push.
    if (d >= 0) return 0;
    const bool selfIsA = w0->getCollisionObject() == self->object.get();
    ColliderImpl* c =
        ColliderOf(selfIsA ? w1->getCollisionObject() : w0->getCollisionObject(), selfIsA ? index1 : index0);
    if (!c || !c->Live() || c->trigger || !world->Allowed(*self, *c)) return 0;
    // Bullet's normal points from B towards A. When the character is A it already leads out of the
    // other object; otherwise it has to be turned round.
    const glm::vec3 n = ToGlm(cp.m_normalWorldOnB) * (selfIsA ? 1.0f : -1.0f);  // out of the other
    if (-d > deepest) {
      deepest = -d;
      push = n * -d;
    }
    return 0;
  }
};

}  // namespace

// Pushes the capsule out of overlaps, tries the move with a step, repeats it without one if that
// climbed a wall, and then commits the chosen attempt. Until the commit the attempts change
// nothing but their own Attempt, though the overlap loop does move the Bullet object.
CollisionFlags WorldImpl::MoveCharacter(ColliderImpl& cc, glm::vec3 motion, std::vector<CharacterHit>& hits) {
  auto& ctl = static_cast<CharacterController&>(*cc.owner);
  Object& o = ctl.GetObject();
  const ScaledShape dims = Scaled(ctl);
  const float skin = std::max(ctl.skinWidth, 0.001f);
  const float r = dims.a.x, half = dims.a.y;
  // The swept capsule is the real one grown by the skin, so the real one stops `skin` short.
  btCapsuleShape sweepShape(r + skin, 2.0f * half);
  // A surface is walkable when its normal's y is at least this. With a limit of 45 degrees it is
  // about 0.707: a 30 degree slope (0.866) can be walked, a 60 degree one (0.5) cannot.
  const float cosLimit = std::cos(glm::radians(std::clamp(ctl.slopeLimit, 0.0f, 90.0f)));
  const float stepOffset = std::max(0.0f, ctl.stepOffset);

  glm::vec3 start;
  glm::quat unused;
  WorldPose(cc, start, unused);

  // The delta must not be zero, because it is normalized; slide stops at lengths under 1e-6 before
  // calling this.
  auto sweep = [&](glm::vec3 from, glm::vec3 delta) {
    SweepCallback cb;
    cb.world = this;
    cb.self = &cc;
    cb.dir = ToBt(glm::normalize(delta));
    const btQuaternion id = btQuaternion::getIdentity();
    dynamics_->convexSweepTest(&sweepShape, btTransform(id, ToBt(from)), btTransform(id, ToBt(from + delta)),
                               cb);
    return cb.best;
  };

  // Out of anything that moved into the capsule since the last move.
  glm::vec3 centre = start;
  // A round resolves the deepest contact alone, so a corner may take several; three is the limit.
  // The object is moved to the new centre first because contactTest reads its transform.
  for (int i = 0; i < 3; ++i) {
    cc.object->setWorldTransform(ToBt(centre, glm::quat(1, 0, 0, 0)));
    PenetrationCallback cb;
    cb.world = this;
    cb.self = &cc;
    dynamics_->contactTest(cc.object.get(), cb);
    if (cb.deepest < 1e-4f) break;
    centre += cb.push;
  }

  enum class Pass { Up, Side, Down };
  // Holds the whole tentative result, so that a rejected first try takes its flags and hits with
  // it.
  struct Attempt {
    glm::vec3 p;
    CollisionFlags flags = CollisionFlags::None;
    std::vector<CharacterHit> hits;
    glm::vec3 ground{0.0f};
    bool landed = false;
  };
  // One hit per collider, the first one met. The id and epoch are stored beside the pointer so
  // that Move can tell later whether the collider is still the same one.
  auto record = [](Attempt& a, const Sweep& s) {
    for (const CharacterHit& h : a.hits)
      if (h.collider == s.collider) return;
    a.hits.push_back({s.collider, s.collider->owner->Id(), s.collider->epoch, s.point, s.normal});
  };
  // Moves up to the first obstacle, turns what is left of the delta along its surface and sweeps
  // again, at most four times; anything still left after that is dropped.
  auto slide = [&](Attempt& a, glm::vec3 delta, Pass pass, bool markAbove) {
    glm::vec3 remaining = delta;
    for (int iter = 0; iter < 4; ++iter) {
      const float len = glm::length(remaining);
      if (len < 1e-6f) break;
      const glm::vec3 dir = remaining / len;
      const Sweep s = sweep(a.p, remaining);
      if (!s.hit) {
        a.p += remaining;
        break;
      }
      // A hit halfway along a delta of length 1 gives a travel of 0.4999. The clamp keeps a hit
      // closer than the gap from moving the capsule backwards.
      const float travel = std::max(0.0f, s.fraction * len - kGap);
      a.p += dir * travel;
      record(a, s);
      glm::vec3 n = s.normal;
      remaining -= dir * travel;
      if (pass == Pass::Up) {
        // A ceiling met while lifting for a step alone is not reported; the flag is for motion
        // that itself goes up.
        if (markAbove) a.flags = a.flags | CollisionFlags::Above;
        break;
      }
      if (pass == Pass::Side) {
        if (n.y < cosLimit) {
          // Too steep to climb: it acts as a wall, whatever its lean.
          a.flags = a.flags | CollisionFlags::Sides;
          // Flattened so that sliding along a steep face cannot gain height: (-0.8, 0.6, 0)
          // becomes (-1, 0, 0), and a remaining (1, 0, 0.5) turns into (0, 0, 0.5). A purely
          // vertical normal leaves no direction to slide in, so the pass ends.
          n.y = 0;
          const float nl = glm::length(n);
          if (nl < 1e-5f) break;
          n /= nl;
        }
      } else {
        // Steep ground counts as Below too, but only a walkable surface ends the pass; on a steep
        // one the rest of the drop slides down it. The last surface met stays in `ground` for the
        // retry test.
        if (n.y > 1e-3f) a.flags = a.flags | CollisionFlags::Below;
        if (n.y < -1e-3f) a.flags = a.flags | CollisionFlags::Above;
        a.ground = n;
        a.landed = true;
        if (n.y >= cosLimit) break;  // standing: no sliding down a walkable slope
      }
      // Removes the part of the remaining motion that points into the surface.
      remaining -= n * glm::dot(remaining, n);
    }
  };
  auto attempt = [&](float step) {
    Attempt a;
    a.p = centre;
    const glm::vec3 horizontal(motion.x, 0.0f, motion.z);
    const bool moving = glm::length(horizontal) > 1e-6f;
    // The step is added only with horizontal motion, so a character standing still is not lifted
    // and dropped again.
    const float lift = std::max(motion.y, 0.0f) + (moving ? step : 0.0f);
    if (lift > 0) slide(a, {0, lift, 0}, Pass::Up, motion.y > 0);
    // Measured before the side pass: it may be less than the lift under a low ceiling, and height
    // gained by walking up a slope is not counted, so the down pass does not take it back.
    const float raised = a.p.y - centre.y;
    if (moving) slide(a, horizontal, Pass::Side, false);
    // Gives back the step's share of the lift and adds any downward motion. With motion.y 0.2 and
    // a step of 0.3, a full lift of 0.5 is followed by 0.3 down; with motion.y -0.1 it is 0.3 up
    // and 0.4 down.
    const float down = std::max(0.0f, raised - std::max(motion.y, 0.0f)) + std::max(-motion.y, 0.0f);
    if (down > 0) slide(a, {0, -down, 0}, Pass::Down, false);
    return a;
  };

  Attempt a = attempt(stepOffset);
  // A step that ends higher on ground too steep to stand on was a climb up a wall: move
  // again without stepping.
  if (stepOffset > 0 && a.p.y > centre.y + 1e-4f && a.landed && a.ground.y < cosLimit) a = attempt(0.0f);

  // The difference is taken from `start`, not `centre`, so the push out of overlaps reaches the
  // object as well.
  o.SetPosition(o.position() + (a.p - start));
  cc.pos = a.p;
  // The Bullet transform and bounding box follow at once, so that later queries find the capsule
  // in its new place.
  cc.object->setWorldTransform(ToBt(a.p, glm::quat(1, 0, 0, 0)));
  dynamics_->updateSingleAabb(cc.object.get());
  hits = std::move(a.hits);
  return a.flags;
}

}  // namespace detail

// ---- the component ------------------------------------------------------------------------------

void CharacterController::Describe(reflect::ClassBuilder<CharacterController>& c) {
  c.Inherit<Collider>()
      .Field("radius", &CharacterController::radius)
      .Field("height", &CharacterController::height)
      .Field("slopeLimit", &CharacterController::slopeLimit)
      .Field("stepOffset", &CharacterController::stepOffset)
      .Field("skinWidth", &CharacterController::skinWidth)
      .Field("minMoveDistance", &CharacterController::minMoveDistance);
}
BW_REGISTER(CharacterController)

detail::ShapeSpec CharacterController::Shape() const {
  detail::ShapeSpec s;
  s.kind = detail::ShapeSpec::Kind::Capsule;
  // Negative sizes count by their magnitude, and axis 1 stands the capsule upright along y.
  s.radius = std::abs(radius);
  s.height = std::abs(height);
  s.axis = 1;
  return s;
}

// Moves the capsule first and reports the hits afterwards, when position, flags and velocity are
// already up to date for the callbacks.
CollisionFlags CharacterController::Move(glm::vec3 motion) {
  detail::ColliderImpl& impl = *impl_;
  if (!impl.world || impl.state == detail::State::Out) {
    log::Line("CharacterController.Move: '" + GetObject().Path() + "' is not active; not moved");
    return CollisionFlags::None;
  }
  detail::WorldImpl& w = *impl.world;
  w.Flush();
  // Asked again because the flush above may have changed the collider's state.
  if (!impl.Live()) return CollisionFlags::None;
  // Written as a negated >= so that a NaN motion also returns the previous flags instead of
  // reaching the sweeps. With a minimum of 0 a zero motion still goes through and resolves
  // overlaps.
  if (!(glm::length(motion) >= std::max(0.0f, minMoveDistance))) return flags_;
  const glm::vec3 before = GetObject().position();
  std::vector<detail::WorldImpl::CharacterHit> hits;
  flags_ = w.MoveCharacter(impl, motion, hits);
  const float dt = GetWorld().deltaTime();
  // Taken from the distance really covered, so a blocked move gives a low velocity; a zero time
  // step gives zero instead of a division by zero.
  velocity_ = dt > 0 ? (GetObject().position() - before) / dt : glm::vec3(0.0f);

  Object& own = GetObject();
  const float len = glm::length(motion);
  for (const auto& h : hits) {
    auto* hitCollider = static_cast<Collider*>(bw::detail::Resolve(h.id));
    // An earlier callback may have destroyed a collider. The order matters: the stored pointer is
    // read only after the id has resolved to a collider that still owns it.
    if (!hitCollider || hitCollider->impl_.get() != h.collider || h.collider->epoch != h.epoch) continue;
    if (!own.activeInHierarchy()) break;
    ControllerHit hit;
    hit.controller = this;
    hit.collider = hitCollider;
    hit.object = &detail::WorldImpl::ContactObject(*h.collider);
    hit.rigidbody = h.collider->body ? h.collider->body->owner : nullptr;
    hit.point = h.point;
    hit.normal = h.normal;
    // The direction and length are those asked for, not those achieved.
    hit.moveDirection = len > 0 ? motion / len : glm::vec3(0.0f);
    hit.moveLength = len;
    // The count is fixed beforehand, so components added by a callback do not get this hit; the
    // second bound in the loop covers removals. Indexing stays valid if the vector reallocates.
    const size_t n = own.components().size();
    for (size_t i = 0; i < n && i < own.components().size(); ++i) {
      Component* c = own.components()[i].get();
      if (c->IsDestroyRequested()) continue;
      try {
        c->OnControllerColliderHit(hit);
      } catch (...) {
        // The bare throw raises the caught exception again inside Guard, which thus receives it
        // together with the component and the callback's name.
        World::Guard(*c, "OnControllerColliderHit", [] { throw; });
      }
    }
  }
  return flags_;
}

bool CharacterController::SimpleMove(glm::vec3 speed) {
  const float dt = GetWorld().deltaTime();
  const float g = -PhysicsWorld::Of(GetWorld()).gravity().y;
  // On the ground the fall speed restarts at one frame of gravity, not zero, so the move still
  // presses down and can find the floor. With gravity -9.81 and dt 0.02 it is 0.1962, a drop of
  // about 0.0039; in the air it grows by 0.1962 a frame. The y of `speed` is ignored.
  fallSpeed_ = isGrounded() ? g * dt : fallSpeed_ + g * dt;
  Move(glm::vec3(speed.x * dt, -fallSpeed_ * dt, speed.z * dt));
  return isGrounded();
}

}  // namespace bw::physics
