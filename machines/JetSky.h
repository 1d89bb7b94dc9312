#pragma once
// The jet ski of level 6: every check point named "Point" it passes is removed and counts one
// item on the level's bar, which completes the level at the last one. Details:
// docs/travel-legs.md.
#include "platform/core/engine.h"

namespace bw::game {

class JetSky : public Component {
  BW_CLASS(JetSky)
 public:
  static constexpr const char* kPointName = "Point";

  void OnTriggerEnter(physics::Collider& other) override;
};

}  // namespace bw::game
