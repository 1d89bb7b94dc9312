#pragma once
// The car of level 6: driven into a zone tagged "Destination" it stops there (drag 200; its
// driving input stays on) and, 1.5 s after the blink, shows the owner at the beach house and
// points the camera at him. Details: docs/travel-legs.md.
#include "platform/core/engine.h"

namespace bw::game {

class Car : public Component {
  BW_CLASS(Car)
 public:
  Ref<Object> character;  ///< the figure shown when the car has arrived
  Ref<Object> charMain;   ///< the follow camera's anchor after the arrival

  static constexpr float kArrivalDrag = 200.0f;
  static constexpr float kHandOffSec = 1.5f;

  void OnTriggerEnter(physics::Collider& other) override;
  /// The arrival hand-off, 1.5 s after the car stopped.
  Routine SwitchToCharacter();

 private:
  bool arrived_ = false;
};

}  // namespace bw::game
