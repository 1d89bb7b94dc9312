// Ray casts.
#include <algorithm>

#include "platform/physics/impl/world_impl.h"

namespace bw::physics::detail {
namespace {

// The unsigned cast makes the shift well defined for masks with the top bit set, such as -1. The &
// 31 keeps the shift in range, so layer 32 would read bit 0.
bool InMask(int mask, int layer) { return (static_cast<uint32_t>(mask) >> (layer & 31)) & 1u; }

// The rules every query shares: which collision objects it looks at, and which collider of
// one it has met counts (a body's solid by its child index, live, on a wanted layer).
struct HitFilter {
  int mask = kAllLayers;
  bool triggers = true;
  const btCollisionObject* skip = nullptr;
  // Borrowed from the caller, which clears it before the query; Take only appends.
  std::vector<WorldImpl::RawHit>* out = nullptr;

  // The coarse test before any shape is examined. An object without a Proxy is passed over.
  bool Wants(const btBroadphaseProxy* proxy) const {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == skip) return false;
    auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p) return false;
    // One body can carry several colliders on different layers, so the layer cannot be judged
    // until Take knows which one was met.
    if (p->body) return p->body->hasSolids;
    return (triggers || !p->collider->trigger) && InMask(mask, p->collider->layer);
  }
  void Take(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* shape, btScalar fraction,
            const btVector3& normal, bool normalInWorldSpace) const {
    auto* p = static_cast<const Proxy*>(o->getUserPointer());
    ColliderImpl* c = p->collider;
    // For a body made of several shapes, Bullet passes the child index in m_triangleIndex. Without
    // shape info, index 0 is used.
    if (!c) c = p->body->Solid(shape ? shape->m_triangleIndex : 0);
    if (!c || !c->Live() || !InMask(mask, c->layer) || (!triggers && c->trigger)) return;
    // A local normal is only rotated into world axes, since a direction must not pick up the
    // object's position.
    const btVector3 n = normalInWorldSpace ? normal : o->getWorldTransform().getBasis() * normal;
    out->push_back({c, float(fraction), ToGlm(n)});
  }
};

struct CollectHits : btCollisionWorld::RayResultCallback {
  HitFilter filter;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Wants(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    filter.Take(r.m_collisionObject, r.m_localShapeInfo, r.m_hitFraction, r.m_hitNormalLocal,
                normalInWorldSpace);
    // The fraction stays at its starting value because addSingleResult does not lower it; lowering
    // it would let Bullet discard hits farther away.
    return m_closestHitFraction;  // keep looking: every hit is wanted
  }
};

// The first touch of a swept sphere with each collision object.
struct CollectSweep : btCollisionWorld::ConvexResultCallback {
  HitFilter filter;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Wants(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    filter.Take(r.m_hitCollisionObject, r.m_localShapeInfo, r.m_hitFraction, r.m_hitNormalLocal,
                normalInWorldSpace);
    return m_closestHitFraction;  // keep looking: every object's first touch is wanted
  }
};

}  // namespace

// Moves a sphere from one point to the other without turning it, gathering one hit per first touch
// in the order Bullet reports them. Sorting is left to the caller.
void WorldImpl::SphereSweep(glm::vec3 from, glm::vec3 to, float radius, int layerMask, bool hitTriggers,
                            std::vector<RawHit>& out) {
  out.clear();
  if (from == to || !(radius > 0)) return;
  btSphereShape sphere(radius);
  CollectSweep cb;
  cb.filter = {layerMask, hitTriggers, nullptr, &out};
  const btQuaternion still(0, 0, 0, 1);
  dynamics_->convexSweepTest(&sphere, btTransform(still, ToBt(from)), btTransform(still, ToBt(to)), cb);
  // What the sphere is already in at the start is no obstacle ahead of it.
  std::erase_if(out, [](const RawHit& h) { return h.fraction <= 0; });
}

// Finds the collider's world pose in three cases: its own collision object, a body whose shape it
// is directly, or a child of a compound, where the body's pose is combined with the collider's
// local one. A collider without an object must have a body.
btTransform WorldImpl::ShapeTransform(const ColliderImpl& c) const {
  if (c.object) return c.object->getWorldTransform();
  const BodyImpl& b = *c.body;
  if (!b.compound) return b.body->getWorldTransform();
  return b.body->getWorldTransform() * ToBt(c.pos, c.rot);
}

// Tests the point in the shape's own space. The comparisons are strict, so a point on the surface
// counts as outside. The meaning of dims.a depends on the kind: half extents for a box, radius in
// x for the round shapes.
bool WorldImpl::ContainsPoint(const ColliderImpl& c, const btTransform& t, glm::vec3 p) {
  const glm::vec3 l = ToGlm(t.invXform(ToBt(p)));
  const glm::vec3 a = c.dims.a;
  switch (c.dims.kind) {
    case ShapeSpec::Kind::Box:
      return std::abs(l.x) < a.x && std::abs(l.y) < a.y && std::abs(l.z) < a.z;
    case ShapeSpec::Kind::Sphere:
      return glm::dot(l, l) < a.x * a.x;
    // Here a.y is half the length of the core segment and a.z the axis index. Subtracting the
    // clamped part leaves the offset from the nearest point of the segment: with half length 0.5
    // and radius 0.5, a point 0.8 along the axis is 0.3 away, so inside.
    case ShapeSpec::Kind::Capsule: {
      const int k = static_cast<int>(a.z);
      glm::vec3 q = l;
      q[k] -= std::clamp(l[k], -a.y, a.y);
      return glm::dot(q, q) < a.x * a.x;
    }
    case ShapeSpec::Kind::Cylinder:
      return std::abs(l.y) < a.y && l.x * l.x + l.z * l.z < a.x * a.x;
    case ShapeSpec::Kind::Cone: {
      const float h = a.y;
      if (l.y <= -h * 0.5f || l.y >= h * 0.5f) return false;
      // The origin is at mid-height with the tip towards +y, so the allowed radius shrinks
      // linearly: for height 1 and base radius 0.5, it is 0.25 at y = 0.
      const float r = a.x * (h * 0.5f - l.y) / h;
      return l.x * l.x + l.z * l.z < r * r;
    }
  }
  return false;
}

void WorldImpl::RayTest(glm::vec3 from, glm::vec3 to, int layerMask, bool hitTriggers,
                        std::vector<RawHit>& out, const btCollisionObject* skip, bool skipOriginInside,
                        bool flush) {
  // Cleared before the early return, so a reused buffer cannot show hits from an earlier query.
  out.clear();
  if (from == to) return;
  // Applies pending changes first, so colliders that have just joined can be hit.
  if (flush) Flush();
  CollectHits cb;
  cb.filter = {layerMask, hitTriggers, skip, &out};
  dynamics_->rayTest(ToBt(from), ToBt(to), cb);
  if (!skipOriginInside) return;
  // A ray that starts inside a collider does not hit that collider.
  std::erase_if(
      out, [&](const RawHit& h) { return ContainsPoint(*h.collider, ShapeTransform(*h.collider), from); });
}

RayHit WorldImpl::MakeHit(const RawHit& h, glm::vec3 from, glm::vec3 to) const {
  RayHit hit;
  hit.point = from + (to - from) * h.fraction;
  hit.distance = glm::length(to - from) * h.fraction;
  const float len = glm::length(h.normal);
  hit.normal = len > 0 ? h.normal / len : glm::vec3(0.0f);
  hit.collider = h.collider->owner;
  hit.object = &ContactObject(*h.collider);
  hit.rigidbody = h.collider->body ? h.collider->body->owner : nullptr;
  return hit;
}

}  // namespace bw::physics::detail

namespace bw::physics {

namespace {
// Works out the end point, or returns false for a direction or distance that is zero, negative or
// NaN. The direction is normalised, so (0, 0, 2) with maxDistance 10 ends 10 units away, not 20.
// The cap lets callers pass infinity.
bool RayEnds(glm::vec3 origin, glm::vec3 direction, float maxDistance, glm::vec3& to) {
  const float len = glm::length(direction);
  if (!(len > 1e-6f) || !(maxDistance > 0)) return false;
  to = origin + direction / len * std::min(maxDistance, kMaxRayDistance);
  return true;
}
}  // namespace

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            int layerMask, bool hitTriggers) {
  glm::vec3 to;
  if (!RayEnds(origin, direction, maxDistance, to)) return std::nullopt;
  // Reused between calls on a thread to save allocations; the best hit is turned into a RayHit
  // before returning.
  static thread_local std::vector<detail::WorldImpl::RawHit> hits;
  impl_->RayTest(origin, to, layerMask, hitTriggers, hits);
  if (hits.empty()) return std::nullopt;
  // RayTest gives hits in no promised order, so the nearest is the one with the smallest fraction.
  const auto best = std::min_element(hits.begin(), hits.end(),
                                     [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  return impl_->MakeHit(*best, origin, to);
}

std::vector<RayHit> PhysicsWorld::SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction,
                                                float maxDistance, int layerMask, bool hitTriggers) {
  std::vector<RayHit> out;
  glm::vec3 to;
  if (!(radius > 0) || !RayEnds(origin, direction, maxDistance, to)) return out;
  std::vector<detail::WorldImpl::RawHit> hits;
  impl_->SphereSweep(origin, to, radius, layerMask, hitTriggers, hits);
  // Nearest first; equal fractions keep the order in which they were reported.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  for (const auto& h : hits) {
    // hit.distance remains the travel of the sphere's centre; only the point is shifted to the
    // surface.
    RayHit hit = impl_->MakeHit(h, origin, to);
    hit.point -= hit.normal * radius;  // MakeHit gives the sphere's centre: the touch is a radius on
    out.push_back(hit);
  }
  return out;
}

// Returns the hits nearest first, or an empty list when RayEnds rejects the ray.
std::vector<RayHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                             int layerMask, bool hitTriggers) {
  std::vector<RayHit> out;
  glm::vec3 to;
  if (!RayEnds(origin, direction, maxDistance, to)) return out;
  std::vector<detail::WorldImpl::RawHit> hits;
  impl_->RayTest(origin, to, layerMask, hitTriggers, hits);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  for (const auto& h : hits) out.push_back(impl_->MakeHit(h, origin, to));
  return out;
}

}  // namespace bw::physics
