#pragma once
// The loader: a drivable truck with a tipping body and a tailgate. It shows the level's load
// in its body at start (level 4 sand, level 8 furniture, level 10 the gate); driven into a
// zone tagged "Destination" it stops there, and in levels 2 and 8 that completes the level.
// UnloadLoader tips the body and opens the tailgate, empties the load and closes again; in
// level 4 the unloading ends with the hand-off to the excavator.
//
//   UnloadLoader ─3 s─> tipped ─1.5 s─> load hidden, closing ─3 s─> closed: blink (level 4)
//                ─2.5 s─> the excavator takes over, the loader is switched off
//
// Details and choices: docs/machines-loader.md.
#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

namespace bw::game {

class Loader : public Component {
  BW_CLASS(Loader)
 public:
  // ---- configured -----------------------------------------------------------------------
  Ref<Object> trailer;           ///< the tipping body, pivoted at its rear edge
  Ref<Object> trailerDoor;       ///< the tailgate, pivoted at its top; rests at (0, -90.00001, 0)
  Ref<Object> loaderSand;        ///< the sand load in the body (level 4)
  Ref<Object> unloadParticles;   ///< the pouring-sand effect (level 4)
  Ref<Object> gate;              ///< the level-10 load
  Ref<Object> furniture;         ///< the level-8 load
  Ref<Object> level4NewPos;      ///< where the loader stands while it unloads in level 4
  Ref<Object> level4GroundSand;  ///< the heap that grows on the ground in level 4
  Ref<Object> excvator;          ///< the excavator that takes over in level 4
  Ref<Object> excvatorControls;  ///< the excavator's control panel, shown at the hand-off
  /// Optional: shown when the loader reaches its destination (level 10's "Place fence", which
  /// pressed before the gate is in the crane's reach would leave the level unwinnable).
  Ref<Object> arrivalShows;

  // ---- working state --------------------------------------------------------------------
  /// Target local Y of loaderSand, metres: 0 (empty, the layer as placed) to kSandFullY.
  float sandYValue = 0.0f;

  // ---- fixed values ---------------------------------------------------------------------
  static constexpr float kArrivalDrag = 200.0f;  ///< linear drag that stops the loader on arrival
  static constexpr float kTurnSec = 3.0f;        ///< each tween of the unloading: tip, open, close
  static constexpr float kEmptySec = 1.5f;       ///< the tipped body stays up this long
  static constexpr float kHandOffSec = 2.5f;     ///< from the blink to the excavator's hand-off
  static constexpr float kSandNotch = 0.0068f;   ///< one LoaderSandUp, metres
  static constexpr float kSandMoveSec = 2.0f;    ///< the sand glides to its new height
  /// The highest the sand layer goes (50 notches), metres above its placed height: the heap's
  /// crown then reaches the body's rim.
  static constexpr float kSandFullY = 0.34f;
  inline static const glm::vec3 kDoorOpen{0.0f, -90.00001f, 113.0f};  ///< local Euler, degrees
  inline static const glm::vec3 kDoorShut{0.0f, -90.00001f, 0.0f};
  inline static const glm::vec3 kBodyTipped{-48.523f, 0.0f, 0.0f};
  inline static const glm::vec3 kBodyDown{0.0f, 0.0f, 0.0f};

  /// Where an unload cycle stands. It runs once: a loader that has unloaded stays empty.
  enum class Unload { Ready, Unloading, Done };
  Unload unloadState() const { return unload_; }

  void Start() override;
  void OnTriggerEnter(physics::Collider& other) override;

  /// Starts the unloading sequence; bound to a scene event (a button) in the level. Acts once
  /// per loader: a call while it runs or after it has run is ignored with one log line.
  void UnloadLoader();
  /// Raises the sand layer by one notch (kSandNotch), never above kSandFullY, in a 2 s glide.
  void LoaderSandUp();
  /// Lowers the sand layer by `decrementValue` metres, never below 0, in a 2 s glide. Takes an
  /// argument, so scene bindings (parameterless handlers) cannot reach it; code can.
  void LoaderSandDown(float decrementValue);

  /// The timed closing: 1.5 s after the body has tipped the load goes (level 4) and body and
  /// tailgate close in 3 s; closed, level 4 blinks and starts SwitchToExcvator.
  Routine WaitToEmpty();
  /// The timed hand-off to the excavator (level 4): 2.5 s after it starts the camera turns to
  /// the excavator, its panel appears, the driving input passes to it, "Load gravel into
  /// Mixture" is briefed, and the loader switches itself off.
  Routine SwitchToExcvator();

 private:
  Object* Linked(const Ref<Object>& link, const char* field) const;
  void Show(const Ref<Object>& link, bool on, const char* field) const;
  void SetDriving(Object* machine, bool on, const char* who) const;
  void MoveSand();
  void BodyTipped();
  void BodyClosed();

  Unload unload_ = Unload::Ready;
  tween::Tween sandMove_;
};

}  // namespace bw::game
