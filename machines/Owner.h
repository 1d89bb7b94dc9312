#pragma once
// The house owner of level 6, waiting for someone to arrive: the walker "Body_3(Clone)" reaching
// him hands over to the car, the jet ski's boarding marker "Jet" reaching him hands over to the
// jet ski. Either hand-off blinks, runs 1.5 s later and removes the owner. Details:
// docs/travel-legs.md.
//
//   waiting ─"Body_3(Clone)"─> blink ─1.5 s─> car input, driver, arrows, briefing; owner gone
//   waiting ─"Jet"───────────> blink ─1.5 s─> jet ski input and camera, check points, bar; owner gone
#include "platform/core/engine.h"

namespace bw::game {

class Owner : public Component {
  BW_CLASS(Owner)
 public:
  Ref<Object> car;          ///< the car to hand over to
  Ref<Object> driver;       ///< the driver figure shown in the car
  Ref<Object> arrows;       ///< route arrows to the beach house
  Ref<Object> jet;          ///< the jet ski to hand over to
  Ref<Object> checkPoints;  ///< the jet ski's check points
  Ref<Object> progressBar;  ///< the level's bar panel

  static constexpr const char* kWalkerName = "Body_3(Clone)";
  static constexpr const char* kJetName = "Jet";
  static constexpr float kHandOffSec = 1.5f;

  /// A hand-off has started: the owner takes no second one.
  bool handingOver() const { return handingOver_; }

  void OnTriggerEnter(physics::Collider& other) override;
  /// The car hand-off, 1.5 s after the walker arrived.
  Routine SwitchToCar();
  /// The jet ski hand-off, 1.5 s after the boarding marker arrived.
  Routine SwitchToJet();

 private:
  bool handingOver_ = false;
};

}  // namespace bw::game
