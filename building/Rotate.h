#pragma once
// Spins this object about the world's vertical axis at 100 degrees per second of game time,
// keeping the other two Euler angles it had at start.
#include <glm/vec3.hpp>

#include "platform/core/object.h"

namespace bw::game {

class Rotate : public Component {
  BW_CLASS(Rotate)
 public:
  /// World Euler angles in degrees written every frame; taken from the object at start. The Y
  /// angle is kept in [0, 360).
  glm::vec3 angle{0.0f};

  void Start() override;
  void Update() override;

  static constexpr float kDegreesPerSec = 100.0f;
};

}  // namespace bw::game
