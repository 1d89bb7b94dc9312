#pragma once
// Closed-loop helpers for the excavator in input files, beside the machine: they register their
// event kinds with the input-file reader, and take the joint steps from ExcavatorControl and the
// axis names from FreakManager. They behave like a steady player: they
// read positions and joint angles and write only the four excavator axes ("ExcvatorHor" swing,
// "ExcvatorVer" boom, "ArmHandVer" arm, "ArmHandHor" bucket).
//
//   {"excavatorPose": "Level2/Excavator", "swing": 90, "bucket": 40}
//       turns the named joints to these angles (degrees, as the joints read them); the others
//       are left alone.
//   {"excavatorScoop": "SandPile", "excavator": "Level2/Excavator"}
//       opens the bucket and lifts it clear, swings over the heap, lowers the bucket into the
//       heap's top, curls it (past the pick pose) and lifts it clear again; members
//       "clearance" (metres above the heap's top, default 1.5), "depth" (metres into it,
//       default 0.3), "curl" (the bucket angle to curl to, default 40), "open" (default 90).
//   {"excavatorDump": "Level2/Loader/Thrower", "excavator": "Level2/Excavator"}
//       lifts the bucket clear, swings over the zone, lowers the bucket to the zone's centre,
//       opens it (past the dump pose) and lifts it clear again; members "clearance" (metres
//       above the zone's centre, default 2), "open" (default 90).
//
// All three hold the timeline until done; "timeout" gives up and lets go of the axes. The
// excavator's parts are found under the named object by name: "Body" (swings about its local
// Y), "Boom", "Arm" and "Bucket" (turn about their local Z) and "Scoop" (the bucket's trigger,
// the point brought to a target). Conventions of the excavator content: the boom moves in the
// vertical plane through the swing axis along Body's forward; +1 on the swing axis turns the
// body clockwise seen from above, +1 on the boom and arm axes raises them, -1 on the bucket
// axis curls the bucket. Details: docs/machines-excavator.md.
#include <glm/glm.hpp>

namespace bw::game {

/// The command that turns a joint from `angleDeg` towards `targetDeg` (both as the joint reads
/// them, in (-180, 180]): -1, 0 or +1; 0 once within one step.
int ExcavatorJointCommand(float angleDeg, float targetDeg, float stepDeg);

/// World positions of an excavator's parts, as the helpers read them each frame.
struct ExcavatorReading {
  glm::vec3 axis{0.0f};                 ///< a point on the swing axis (the body's origin)
  glm::vec3 forward{0.0f, 0.0f, 1.0f};  ///< the body's forward: the heading of the boom's plane
  glm::vec3 boomFoot{0.0f};             ///< the boom's pivot
  glm::vec3 elbow{0.0f};                ///< the arm's pivot, at the boom's tip
  glm::vec3 wrist{0.0f};                ///< the bucket's pivot, at the arm's tip
  glm::vec3 scoop{0.0f};                ///< the point brought to a target (the bucket's trigger)
};

/// The swing, boom and arm commands a steady player gives this frame to bring the scoop point
/// to `target`.
struct ExcavatorReachCommand {
  int swing = 0, boom = 0, arm = 0;  ///< -1, 0, +1
  bool there = false;                ///< all three at rest
};

/// Swing: the target's heading from the axis against the body's. Boom and arm: the two-link
/// solution with the elbow up for the wrist point that puts the scoop on the target, against
/// the boom's and the arm's elevations now. A target out of reach is approached as far as the
/// links go. Each motion rests within one of its steps, or within `toleranceM` metres if that
/// is more.
ExcavatorReachCommand ExcavatorReach(const ExcavatorReading& reading, glm::vec3 target, float toleranceM = 0);

}  // namespace bw::game
