#pragma once
// Copies the six machine axes into the joint commands of one excavator and one tower crane,
// every frame. Each link is served on its own: a level with only one of the two machines
// links only that one and it is still driven.
//
//   "ExcvatorHor" -> excavator.StateBody      "ExcvatorVer" -> excavator.StateLBow
//   "ArmHandVer"  -> excavator.StateArm       "ArmHandHor"  -> excavator.StateHand
//   "SCranRotateHor" -> Crane.StateRotatPart  "SCranRotateVer" -> Crane.StateScroll
#include "machines/CranController.h"
#include "machines/ExcavatorControl.h"
#include "platform/core/engine.h"

namespace bw::game {

class FreakManager : public Component {
  BW_CLASS(FreakManager)
 public:
  Ref<ExcavatorControl> excavator;  ///< receives StateBody, StateLBow, StateArm, StateHand; may be unset
  Ref<CranController> Crane;        ///< receives StateRotatPart, StateScroll; may be unset

  /// An axis value as a machine command: at or beyond +0.5 gives +1, at or beyond -0.5 gives
  /// -1, anything inside the dead zone (and NaN) gives 0. A stick held at 0.9 still moves the
  /// part; the keyboard and the on-screen pads give exactly -1 or +1.
  static int AxisCommand(float axisValue);

  /// The machines' virtual axes, defined once for the game: read here, written by the keyboard
  /// mapping, the on-screen pads and the input-file helpers.
  static constexpr const char* kSwingAxis = "ExcvatorHor";       ///< excavator swing, +1 clockwise from above
  static constexpr const char* kBoomAxis = "ExcvatorVer";        ///< excavator boom, +1 raises
  static constexpr const char* kArmAxis = "ArmHandVer";          ///< excavator arm, +1 raises
  static constexpr const char* kBucketAxis = "ArmHandHor";       ///< excavator bucket, -1 curls
  static constexpr const char* kSlewAxis = "SCranRotateHor";     ///< tower crane slew, +1 clockwise
  static constexpr const char* kTrolleyAxis = "SCranRotateVer";  ///< tower crane trolley, +1 outwards
  /// Half the stick's travel: smaller deflections leave the part still.
  static constexpr float kDeadZone = 0.5f;

  void Start() override;
  void Update() override;
};

}  // namespace bw::game
