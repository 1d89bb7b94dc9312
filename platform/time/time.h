#pragma once
// Clocks of the current World, for scripts. Inside a fixed step and its contact callbacks
// time() is the step's time and deltaTime() is 0.02; elsewhere the frame's.
#include "platform/core/world.h"

namespace bw::Time {
inline float deltaTime() { return World::Current().deltaTime(); }
inline float unscaledDeltaTime() { return World::Current().unscaledDeltaTime(); }
inline float fixedDeltaTime() { return World::kFixedDelta; }
inline float time() { return World::Current().time(); }
inline float unscaledTime() { return World::Current().unscaledTime(); }
inline float timeScale() { return World::Current().timeScale(); }
inline void SetTimeScale(float scale) { World::Current().SetTimeScale(scale); }
inline uint64_t frameCount() { return World::Current().frameCount(); }
}  // namespace bw::Time
