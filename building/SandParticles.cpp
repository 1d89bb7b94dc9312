#include "building/SandParticles.h"

#include "building/RisingFill.h"
#include "flow/Preferences.h"
#include "flow/ProgressBar.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"

namespace bw::game {

void SandParticles::Describe(reflect::ClassBuilder<SandParticles>&) {}
BW_REGISTER(SandParticles)

void SandParticles::OnParticleCollision(Object& other) {
  const uint64_t frame = Time::frameCount();
  auto [seen, fresh] = lastHitFrame_.try_emplace(&other, frame);
  if (fresh || seen->second + 1 < frame) log::Line("Collision with: " + other.name());
  seen->second = frame;

  if (other.name() != kFillSurfaceName) return;
  const auto rise = FillRiseFor(Preferences::Instance().Level());
  if (!rise) return;
  auto* box = other.GetComponent<physics::BoxCollider>();
  // A surface whose collider has gone is rising already (another particle, frame or stream got
  // there first): the collider leaves the physics world the moment it is asked to go.
  if (!box || box->IsDestroyRequested()) return;
  GetWorld().Destroy(box);

  tween::DOLocalMoveY(other, rise->fullY, rise->sec).OnComplete([world = &GetWorld()] {
    if (auto* bar = world->FindObjectOfType<ProgressBar>())
      bar->Progress(100);
    else
      log::Line("SandParticles: no ProgressBar in the level; the filled area is not counted");
  });
}

}  // namespace bw::game
