/*
 * Turns four configurable keys into fixed global time scales, polled each frame in development
 * builds.
 */
#include "flow/KeyPressPaused.h"

#include "platform/os/os.h"
#include "platform/time/time.h"

namespace bw::game {

void KeyPressPaused::Describe(reflect::ClassBuilder<KeyPressPaused>& c) {
  c.Field("motionSlow0", &KeyPressPaused::motionSlow0)
      .Field("motionSlow1", &KeyPressPaused::motionSlow1)
      .Field("motionMedium", &KeyPressPaused::motionMedium)
      .Field("motionFast", &KeyPressPaused::motionFast);
}
BW_REGISTER(KeyPressPaused)

void KeyPressPaused::Update() {
  if (!os::IsDevelopmentBuild()) return;
  const std::pair<input::Key, float> keys[] = {
      {motionSlow0, 0.0f}, {motionSlow1, 0.05f}, {motionMedium, 0.3f}, {motionFast, 1.0f}};
  // Array order settles a tie: if motionSlow0 and motionFast go down in the same frame, the scale
  // becomes 0 and the second key is ignored.
  for (const auto& [key, scale] : keys)
    if (input::GetKeyDown(key)) {
      Time::SetTimeScale(scale);
      return;
    }
}

}  // namespace bw::game
