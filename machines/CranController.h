#pragma once
// The tower crane: slews the jib, runs the trolley along it and lengthens or shortens the rope,
// one increment per physics step while a command is held, and keeps the hook hanging at the
// rope's end. Slewing and trolley commands come from the virtual axes (FreakManager), the rope
// command from two on-screen hold buttons bound to the pointer handlers below.
//
//   crane.StateRotatPart = +1;   // FreakManager writes these every frame
//   crane.UpPointerDown();       // "hook down" pressed: the rope lengthens 0.05 per step
//   crane.UpPointerUp();
//
// Details and choices: docs/machines-crane.md.
#include <optional>

#include "platform/core/engine.h"

namespace bw::game {

class CranController : public Component {
  BW_CLASS(CranController)
 public:
  // ---- configured -----------------------------------------------------------------------
  Ref<Object> rotatPart;       ///< the slewing part, turned about its local Y axis
  Ref<Object> scrollPart;      ///< the trolley; its local Z position is the trolley position
  float minRotatePart = 0.0f;  ///< slewing limit, degrees in (-180, 180]
  float maxRotatePart = 0.0f;  ///< slewing limit, degrees in (-180, 180]
  Ref<Object> controls;        ///< the crane's on-screen control panel, shown at start (not in level 4)
  Ref<Object> rope;            ///< the rope; its local Y scale is the rope length
  Ref<Object> hook;            ///< the hook, moved to hookPosition every step
  Ref<Object> hookPosition;    ///< the point at the rope's end where the hook hangs
  Ref<Object> base1;           ///< an object moved to basePoint every step (the cab)
  Ref<Object> basePoint;       ///< the point base1 follows
  /// Optional: the rope's two hold buttons ("hook up" drives the Down handlers, "hook down" the
  /// Up handlers). A command held on a button that is hidden (inactive, or under a canvas group
  /// that refuses input) or whose EventTrigger is disabled is released at the next step.
  Ref<Object> downButton;
  Ref<Object> upButton;

  // ---- commands and working state -------------------------------------------------------
  int StateRotatPart = 0;  ///< slewing command -1 / 0 / +1, written every frame by FreakManager
  int StateScroll = 0;     ///< trolley command -1 / 0 / +1, written every frame by FreakManager
  float angle = 0.0f;      ///< the last slewing angle read, degrees in (-180, 180]
  bool stop = false;       ///< while true the crane does nothing (a pick-up pause, see PauseFor)
  float yAxis = 9.0f;      ///< the rope length; the rope's scale is first written by a rope step
  int DownUpStat = 0;      ///< rope command: 1 shortens, -1 lengthens, 0 holds

  // ---- fixed values ---------------------------------------------------------------------
  static constexpr float kSlewStepDeg = 0.4f;   ///< degrees per physics step, not scaled by time
  static constexpr float kTrolleySpeed = 5.0f;  ///< metres per second of the physics step
  static constexpr float kTrolleyMin = 4.0f;    ///< the trolley moves back only while above this
  static constexpr float kTrolleyMax = 55.86f;  ///< and forward only while below this
  static constexpr float kRopeStep = 0.05f;     ///< rope length per physics step
  static constexpr float kRopeMin = 0.1f;       ///< the rope shortens only while above this
  static constexpr float kRopeMax = 10.61559f;  ///< and lengthens only while below this

  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;

  /// Rope hold buttons. "Down" shortens the rope (DownUpStat 1), "Up" lengthens it (-1). With
  /// both held the one pressed last gives the command; releasing one leaves the other's.
  void DownPointerDown();
  void DownPointerUp();
  void UpPointerDown();
  void UpPointerUp();

  /// Pauses the crane: `stop` is set now and cleared by the first physics step at least
  /// `seconds` of game time later. The crane keeps the end time itself, so the pause ends
  /// even when whoever asked for it is deactivated or destroyed meanwhile.
  void PauseFor(float seconds);

 private:
  enum class Hold { None, Down, Up };
  void SetHold(Hold which, bool held);
  void ReleaseLostHolds();
  void Follow();
  void Slew();
  void Trolley();
  void RopeStep();
  void SetRopeLength(float length);
  bool LoadWouldTouch() const;

  bool downHeld_ = false, upHeld_ = false;
  Hold lastPressed_ = Hold::None;
  std::optional<double> pauseEnd_;  // game time at which the pick-up pause ends
};

}  // namespace bw::game
