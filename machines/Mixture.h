#pragma once
// The mixer truck: a drivable vehicle whose drum turns all the time. Driven into a zone tagged
// "Destination" it stops there; in level 5 the arrival hands over to the bricklaying worker.
// Three operations that the level's scene starts: parking at the pour position with a pulsing
// unload button, the pour behind that button, and the hand-off to the filling pump.
//
//   arrival (level 5) ─1.5 s─> SwitchToWorker: wall task, bar, mortar into the tub (3 s)
//   ParkMixture -> UnloadMixture ─2 s drum turn─> pour ─20 s─> level 5 complete
//   SwitchToPump ─1.5 s─> at the hopper, pouring ─5 s─> blink ─1.5 s─> the pump's panel
//
// Details and choices: docs/machines-mixer-and-pump.md.
#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

namespace bw::game {

class Mixture : public Component {
  BW_CLASS(Mixture)
 public:
  // ---- configured -----------------------------------------------------------------------
  float speed = 10.0f;            ///< not read by the truck
  Ref<Object> rotatePart;         ///< the drum: spun every frame, turned to its pour pose by the unload
  Ref<Object> btnUnlod;           ///< the unload button; pulses while shown
  Ref<Object> fillingParticles;   ///< the pouring stream
  Ref<Object> controls;           ///< the truck's panel holding the unload button
  Ref<Object> thrower;            ///< shown at start in level 4 (the excavator's dumping zone)
  bool moveRight = true;          ///< not read by the truck
  Ref<Object> fillingConcrete;    ///< the concrete body the pour moves to local Y -2.22
  Ref<Object> hideObjects;        ///< hidden by the worker hand-off
  Ref<Object> activeObjects;      ///< shown by the worker hand-off (the wall task)
  Ref<Object> progressBar;        ///< the bar panel, shown by the worker hand-off
  Ref<Object> upComingObject;     ///< lowered to local Y -0.17 by the worker hand-off
  Ref<Object> newPosition;        ///< parking pose of the worker hand-off and of ParkMixture
  Ref<Object> pump;               ///< not read by the truck
  Ref<Object> level7NewPosition;  ///< the truck's pose for the pump hand-off
  Ref<Object> pumpFillingObject;  ///< camera anchor while the truck pours into the pump
  Ref<Object> camFollwPart;       ///< camera anchor after the pump hand-off
  Ref<Object> pumpControls;       ///< the filling pump's panel

  // ---- fixed values ---------------------------------------------------------------------
  static constexpr float kDrumDegPerSec = 50.0f;  ///< about the drum's own X axis
  static constexpr float kArrivalDrag = 200.0f;
  static constexpr float kHandOffSec = 1.5f;  ///< arrival (or the pump hand-off's start) to its steps
  static constexpr float kMortarY = -0.17f;   ///< upComingObject's local Y after the hand-off
  static constexpr float kMortarSec = 3.0f;
  static constexpr float kPulseScale = 0.9f;  ///< the unload button pulses 1 -> 0.9 -> 1
  static constexpr float kPulseHalfSec = 0.5f;
  inline static const glm::vec3 kDrumPourEuler{0.0f, 270.0f, 40.0f};
  static constexpr float kDrumTurnSec = 2.0f;
  static constexpr float kConcreteY = -2.22f;  ///< fillingConcrete's local Y after the pour
  static constexpr float kPourSec = 20.0f;
  static constexpr float kPumpPourSec = 5.0f;  ///< the truck pours into the hopper before the blink

  /// Where the pour stands; it runs once per truck.
  enum class Pour { Ready, Pouring, Done };
  Pour pourState() const { return pour_; }

  void Start() override;
  void Update() override;
  void OnTriggerEnter(physics::Collider& other) override;

  /// The unload button's click: hides it, turns the drum to its pour pose in 2 s, pours for
  /// 20 s and completes level 5 at the end. Acts once; a later call logs one line.
  void UnloadMixture();
  /// Parks the truck at newPosition with its panel and a pulsing unload button, and briefs
  /// "Press button to fill area".
  void ParkMixture();
  /// Starts the endless pulse of the unload button (once per truck).
  void BlinkingButton();
  /// The pump hand-off (8 s of timed steps, PumpHandOff); started by a scene event. Acts once
  /// per truck; a later call logs one line.
  void SwitchToPump();
  Routine PumpHandOff();
  /// The worker hand-off of level 5, started by the arrival.
  Routine SwitchToWorker();

 private:
  void PlaceAt(const Ref<Object>& pose, const char* field);
  void PointCamera(const Ref<Object>& anchor, const char* field) const;
  void Pulse(float to);
  void DrumTurned();

  Pour pour_ = Pour::Ready;
  bool pulsing_ = false;
  bool pumpHandOff_ = false;
};

}  // namespace bw::game
