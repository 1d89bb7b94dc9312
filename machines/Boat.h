#pragma once
// The ferry of level 8: it carries the loader across the water; driven into the landing zone
// tagged "Destination" it hands over to the loader. Details: docs/travel-legs.md.
//
//   ferrying ─landing─> blink ─1.5 s─> boat at the landing, path shown, camera on the loader,
//   briefing ─2 s─> the loader is released and drivable
#include "platform/core/engine.h"

namespace bw::game {

class Boat : public Component {
  BW_CLASS(Boat)
 public:
  Ref<Object> newPosition;  ///< the boat's pose at the landing
  Ref<Object> path;         ///< the loader's route, shown at the landing
  Ref<Object> loader;       ///< the loader; carried by the boat until released

  static constexpr float kHandOffSec = 1.5f;
  static constexpr float kReleaseSec = 2.0f;

  void OnTriggerEnter(physics::Collider& other) override;
  /// The landing hand-off, 1.5 s after the boat reached the landing; the loader 2 s later.
  Routine SwitchToLoader();

 private:
  bool landed_ = false;
};

}  // namespace bw::game
