#pragma once
// A rod (level 3's pillars) that the player drags by touch: when it touches its target zone
// (named "Down") it snaps into the zone's next free slot, the shared Counter's slot index, in a
// 2-second glide and counts one placed part when it lands.
#include "platform/core/engine.h"

namespace bw::game {

class PlacingRods : public Component {
  BW_CLASS(PlacingRods)
 public:
  Ref<Object> myPosition;  ///< the slot the rod glides to; none when idle

  static constexpr float kGlideSec = 2.0f;

  void OnTriggerEnter(physics::Collider& other) override;
};

}  // namespace bw::game
