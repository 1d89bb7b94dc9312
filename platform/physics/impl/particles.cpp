// Particle systems: emission, motion and collisions, once per frame in the clip/particle phase.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/random.h"
#include "platform/physics/impl/world_impl.h"

namespace bw::physics {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

void ParticleSystem::Describe(reflect::ClassBuilder<ParticleSystem>& c) {
  c.Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("looping", &ParticleSystem::looping)
      .Field("duration", &ParticleSystem::duration)
      .Field("enableEmission", &ParticleSystem::enableEmission)
      .Field("rate", &ParticleSystem::rate)
      .Field("burst", &ParticleSystem::burst)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("speed", &ParticleSystem::speed)
      .Field("size", &ParticleSystem::size)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("color", &ParticleSystem::color)
      .Field("shape", &ParticleSystem::shape)
      .Field("shapeAngle", &ParticleSystem::shapeAngle)
      .Field("shapeRadius", &ParticleSystem::shapeRadius)
      .Field("shapeBox", &ParticleSystem::shapeBox)
      .Field("collides", &ParticleSystem::collides)
      .Field("collisionMask", &ParticleSystem::collisionMask)
      .Field("lifetimeLoss", &ParticleSystem::lifetimeLoss)
      .Field("bounce", &ParticleSystem::bounce)
      .Handler("Play", &ParticleSystem::Play)
      .Handler("Stop", &ParticleSystem::Stop)
      .Handler("Clear", &ParticleSystem::Clear);
}
BW_REGISTER(ParticleSystem)

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() {
  // The service is looked up with FindService and may be null, in which case there is nothing to
  // leave.
  if (registered_)
    if (auto* w = GetWorld().FindService<PhysicsWorld>()) w->impl().Leave(*this);
}

// Joins before playing. Play only sets state; the first particles appear in the next Advance.
void ParticleSystem::OnEnable() {
  PhysicsWorld::Of(GetWorld()).impl().Join(*this);
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  // An inactive system shows nothing; becoming active again starts afresh.
  playing_ = false;
  Clear();
  if (auto* w = GetWorld().FindService<PhysicsWorld>()) w->impl().Leave(*this);
}

// Does the full disable: playback stops, the particles are dropped and the system leaves the
// world.
void ParticleSystem::OnDestroyRequested() { OnDisable(); }

// Restarts the clock and arms the burst, which Advance spawns. Living particles stay, and calling
// this during playback starts the emission over.
void ParticleSystem::Play() {
  playing_ = true;
  playTime_ = 0;
  emitCarry_ = 0;
  pendingBurst_ = std::max(0, burst);
}

// Ends emission only; particles already alive keep moving and ageing in Advance.
void ParticleSystem::Stop() { playing_ = false; }

// The four arrays run in parallel, one index per particle, so they must be emptied together.
void ParticleSystem::Clear() {
  positions_.clear();
  velocities_.clear();
  ages_.clear();
  lifetimes_.clear();
}

// Spawns at once, whether or not the system is playing.
void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Spawn(int count) {
  // Cuts the request to the room left: with a maximum of 100 and 95 alive, asking for 10 gives 5.
  // If the maximum was lowered below the current count the result is negative and nothing spawns.
  count = std::min(count, std::max(0, maxParticles) - particleCount());
  if (count <= 0) return;
  const Object& o = GetObject();
  const glm::quat rot = o.rotation();
  for (int i = 0; i < count; ++i) {
    glm::vec3 local(0.0f), dir(0.0f, 0.0f, 1.0f);
    switch (shape) {
      case EmitShape::Cone: {
        const float f = std::sqrt(random::Value());  // even over the disc
        const float phi = random::Range(0.0f, kTwoPi);
        // The slope grows from zero at the centre to tan(shapeAngle) at the rim, so particles fan
        // out. The 89 degree limit keeps the tangent finite.
        const float spread = f * std::tan(glm::radians(std::clamp(shapeAngle, 0.0f, 89.0f)));
        local = glm::vec3(std::cos(phi), std::sin(phi), 0.0f) * (f * shapeRadius);
        dir = glm::normalize(glm::vec3(std::cos(phi) * spread, std::sin(phi) * spread, 1.0f));
        break;
      }
      case EmitShape::Sphere: {
        // A uniform z with a uniform angle spreads directions evenly over the sphere's surface.
        const float z = random::Range(-1.0f, 1.0f);
        const float phi = random::Range(0.0f, kTwoPi);
        const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = glm::vec3(s * std::cos(phi), s * std::sin(phi), z);
        // The cube root spreads start points evenly through the volume; a plain random radius
        // would crowd the centre.
        local = dir * (shapeRadius * std::cbrt(random::Value()));
        break;
      }
      case EmitShape::Box:
        local =
            glm::vec3(random::Range(-0.5f, 0.5f), random::Range(-0.5f, 0.5f), random::Range(-0.5f, 0.5f)) *
            shapeBox;
        break;
      case EmitShape::Point:
        break;
    }
    // Positions and velocities are kept in world space, so moving the emitter later does not drag
    // its particles along. The velocity is only rotated, so the object's scale does not alter
    // speed.
    positions_.push_back(o.TransformPoint(local));
    velocities_.push_back(rot * dir * speed);
    ages_.push_back(0.0f);
    lifetimes_.push_back(std::max(lifetime, 0.0f));
  }
}

// Emits first, then moves and collides the particles, and calls the collision handlers last. A
// particle spawned by this call is therefore aged and moved by dt in the same call.
void ParticleSystem::Advance(float dt) {
  if (!(dt > 0)) return;  // time scale 0: everything stands still
  detail::WorldImpl& w = PhysicsWorld::Of(GetWorld()).impl();
  if (playing_) {
    const float before = playTime_;
    playTime_ += dt;
    float emitting = dt;
    // In the last frame of a one-shot system only the time up to duration emits: with duration 5,
    // a clock at 4.9 and dt 0.3, emitting is 0.1.
    if (!looping && playTime_ >= duration) {
      emitting = std::max(0.0f, duration - before);
      playing_ = false;
    }
    // Stands outside the enableEmission test, so a burst fires even with steady emission off.
    if (pendingBurst_ > 0) {
      Spawn(pendingBurst_);
      pendingBurst_ = 0;
    }
    if (enableEmission) {
      // The fraction carries over so that low rates still emit: rate 10 at dt 0.25 gives 2.5,
      // spawning 2 and keeping 0.5, and the next frame spawns 3.
      emitCarry_ += std::max(0.0f, rate) * emitting;
      const int n = static_cast<int>(emitCarry_);
      emitCarry_ -= static_cast<float>(n);
      Spawn(n);
    }
  }

  // Move, collide, and drop the dead, keeping the survivors' order.
  struct HitRecord {
    // The id and epoch let the callback loop tell whether the collider still exists and is still
    // in the same stay in the world.
    ObjectId id;
    uint32_t epoch;
    detail::ColliderImpl* impl;
  };
  std::vector<HitRecord> hits;
  static thread_local std::vector<detail::WorldImpl::RawHit> raw;
  const glm::vec3 g = w.gravity() * gravityModifier;
  const float radius = std::max(0.0f, size) * 0.5f;
  // Survivors are packed in place. keep never passes i, so no unread particle is overwritten.
  size_t keep = 0;
  for (size_t i = 0; i < positions_.size(); ++i) {
    ages_[i] += dt;
    if (ages_[i] >= lifetimes_[i]) continue;
    // Gravity changes the velocity first, and the new velocity then moves the particle.
    glm::vec3 v = velocities_[i] + g * dt;
    glm::vec3 p = positions_[i];
    const glm::vec3 step = v * dt;
    const float len = glm::length(step);
    bool alive = true;
    if (collides && len > 1e-6f) {
      const glm::vec3 dir = step / len;
      // The ray reaches one radius past the step, so the particle's surface is tested and not just
      // its centre.
      w.RayTest(p, p + dir * (len + radius), collisionMask, false, raw);
      if (!raw.empty()) {
        const auto best = *std::min_element(
            raw.begin(), raw.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
        const glm::vec3 end = p + dir * (len + radius);
        const glm::vec3 at = p + (end - p) * best.fraction;
        const float nl = glm::length(best.normal);
        const glm::vec3 n = nl > 0 ? best.normal / nl : -dir;
        const bool seen = std::any_of(hits.begin(), hits.end(),
                                      [&](const HitRecord& h) { return h.impl == best.collider; });
        if (!seen) hits.push_back({best.collider->owner->Id(), best.collider->epoch, best.collider});
        // Each hit costs a share of the lifetime field: with lifetime 4 and a loss of 0.25, one
        // second per hit.
        lifetimes_[i] -= std::clamp(lifetimeLoss, 0.0f, 1.0f) * lifetime;
        alive = ages_[i] < lifetimes_[i];
        // The particle is set one radius off the surface, and the rest of this frame's step is
        // dropped.
        p = at + n * radius;
        // Mirrors the velocity and scales all of it: (3, -4, 0) on a floor with bounce 0.5 becomes
        // (1.5, 2, 0).
        v = (v - 2.0f * glm::dot(v, n) * n) * std::clamp(bounce, 0.0f, 1.0f);
      } else {
        p += step;
      }
    } else {
      p += step;
    }
    // A particle killed by its hit is dropped here, but the hit record remains and its callbacks
    // still go out.
    if (!alive) continue;
    positions_[keep] = p;
    velocities_[keep] = v;
    ages_[keep] = ages_[i];
    lifetimes_[keep] = lifetimes_[i];
    ++keep;
  }
  positions_.resize(keep);
  velocities_.resize(keep);
  ages_.resize(keep);
  lifetimes_.resize(keep);

  // One callback per collider hit this frame, to each side.
  Object& mine = GetObject();
  // Runs after the arrays are settled, because handlers are user code and may call Emit or Clear
  // on this system.
  for (const HitRecord& h : hits) {
    auto* c = static_cast<Collider*>(bw::detail::Resolve(h.id));
    // The order matters: h.impl is dereferenced only after it is known to be the impl this living
    // collider owns.
    if (!c || c->impl_.get() != h.impl || h.impl->epoch != h.epoch || !h.impl->Live()) continue;
    if (!mine.activeInHierarchy() || IsDestroyRequested()) return;
    Object& hitObject = c->GetObject();
    auto send = [](Object& to, Object& arg) {
      if (!to.activeInHierarchy()) return;
      // The count is fixed up front, so components added by a handler miss this call; the second
      // bound covers removals.
      const size_t n = to.components().size();
      for (size_t i = 0; i < n && i < to.components().size(); ++i) {
        Component* comp = to.components()[i].get();
        if (comp->IsDestroyRequested()) continue;
        try {
          comp->OnParticleCollision(arg);
        } catch (...) {
          // The bare throw rethrows the current exception inside Guard, which also gets the
          // component and callback name.
          World::Guard(*comp, "OnParticleCollision", [] { throw; });
        }
      }
    };
    send(mine, hitObject);
    // The handlers just run may have taken the collider out of the world, so the epoch is compared
    // again.
    if (h.impl->epoch != h.epoch) continue;
    send(hitObject, mine);
    // The body can sit on a different object from the collider; that object is told too, but not
    // twice when they are the same.
    if (h.impl->body && &h.impl->body->GetObject() != &hitObject && h.impl->epoch == h.epoch)
      send(h.impl->body->GetObject(), mine);
  }
}

}  // namespace bw::physics

namespace bw::reflect {
// Returns nullopt on success and an error text otherwise, leaving f unchanged. Names must match
// exactly, including case.
std::optional<std::string> FieldTraits<physics::ParticleSystem::EmitShape>::Assign(
    physics::ParticleSystem::EmitShape& f, const Value& v, const Resolver&) {
  using S = physics::ParticleSystem::EmitShape;
  static constexpr std::pair<std::string_view, S> kNames[] = {
      {"Cone", S::Cone}, {"Sphere", S::Sphere}, {"Box", S::Box}, {"Point", S::Point}};
  if (v.IsString()) {
    for (const auto& [name, shape] : kNames)
      if (v.AsString() == name) {
        f = shape;
        return std::nullopt;
      }
    return "unknown emitter shape " + v.Describe() + " (Cone, Sphere, Box, Point)";
  }
  return "expected an emitter shape name (Cone, Sphere, Box, Point), found " + v.Describe();
}
}  // namespace bw::reflect
