#pragma once
// A cement lump of the wall task: dropped onto the open cement course ("CementLine") it
// snaps into the course's next free slot in 0.3 s, flattening into a bed, and counts one item.
#include "platform/core/engine.h"

namespace bw::game {

class Cement : public Component {
  BW_CLASS(Cement)
 public:
  int childCount = 0;  ///< working: the slot count of the course touched last

  void OnTriggerEnter(physics::Collider& other) override;
};

}  // namespace bw::game
