#pragma once
// A brick of the wall task: dropped onto the open brick course ("BricksLine") it snaps into the
// course's next free slot in 0.3 s and counts one item.
#include "platform/core/engine.h"

namespace bw::game {

class Brick : public Component {
  BW_CLASS(Brick)
 public:
  int childCount = 0;  ///< working: the slot count of the course touched last

  void OnTriggerEnter(physics::Collider& other) override;
};

}  // namespace bw::game
