#pragma once
// Spins its object (a wheel) about the chosen local axes by `turnSpeed` × `direction` degrees
// every frame: the rate follows the frame rate. Details: docs/traffic.md.
#include "platform/core/engine.h"

namespace bw::game {

class WheelMover : public Component {
  BW_CLASS(WheelMover)
 public:
  float turnSpeed = 10.0f;  ///< degrees per frame
  bool X = false, Y = false, Z = false;
  float direction = 1.0f;  ///< sign or factor of the spin

  void Update() override;
};

}  // namespace bw::game
