#pragma once
// A closed-loop helper for turning machines worked by two hold buttons (the filling pump's
// boom) in input files, behaving like a steady player: it reads positions and presses one of
// the two buttons through the UI until the nozzle points at the target. It lives beside the
// pump and registers its event kind with the input-file reader, as scripts register classes.
//
//   {"pumpAim": "Level9/Pit_2/UpComing", "base": "Level9/Pump/Base", "nozzle": ".../FillingParticles",
//    "left": ".../btnTurnLeft", "right": ".../btnTurnRight"}
//       holds "left" or "right" until the nozzle's heading from the base (the turning axis) matches the
//       target's within "tolerance" degrees (default 0.5); member "pointer" (0-9, default 1).
//
// Convention of the content: holding "left" turns the nozzle clockwise seen from above (its
// heading grows, from +Z towards +X), "right" the other way. Holds the timeline until done;
// "timeout" gives up. Details: docs/machines-mixer-and-pump.md.
#include <glm/glm.hpp>

namespace bw::game {

/// The button a steady player holds this frame: +1 "left" (heading grows), -1 "right", 0 none.
struct PumpAimCommand {
  int turn = 0;
  bool aimed = false;  ///< within the tolerance: nothing held
};

/// From the turning axis point, the nozzle's and the target's positions (ground positions only).
PumpAimCommand PumpAim(glm::vec3 axisPoint, glm::vec3 nozzle, glm::vec3 target, float toleranceDeg = 0.5f);

}  // namespace bw::game
