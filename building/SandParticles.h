#pragma once
// On a pouring stream's particle system: the first particle that lands on a fill surface
// ("UpComing") starts its rise to the level's full height, and when the rise ends the progress
// bar counts one finished item. The surface's box collider goes at that first hit, so the rise
// starts once and counts once however many particles, frames or streams hit it.
#include <cstdint>
#include <unordered_map>

#include "platform/core/engine.h"

namespace bw::game {

class SandParticles : public Component {
  BW_CLASS(SandParticles)
 public:
  void OnParticleCollision(Object& other) override;

 private:
  // The frame in which the stream last hit each object: the debug line is written when the
  // stream begins to hit an object, not in every frame it keeps hitting it.
  std::unordered_map<const Object*, uint64_t> lastHitFrame_;
};

}  // namespace bw::game
