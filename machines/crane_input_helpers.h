#pragma once
// Closed-loop helpers for the tower crane in input files, behaving like a steady player. They
// live beside the crane and register their event kinds with the input-file reader, as scripts
// register their classes; steps and axis names are the crane's and FreakManager's own.
// they read positions and write only the player's inputs (the two crane axes and presses of
// the rope's hold buttons through the UI).
//
//   {"craneOver": "BasePanel_1", "crane": "Level4/TowerCrane/Slew", "trolley": ".../Trolley"}
//       slews ("SCranRotateHor") and runs the trolley ("SCranRotateVer") until the trolley, and
//       so the hook under it, is over the object; members "tolerance" (metres), "slewAxis",
//       "trolleyAxis".
//   {"craneRope": ".../btnHookDown", "hook": ".../Hook", "until": {"holds": "BasePanel_1"}}
//       holds the rope button until the hook holds the load; "until" may also be
//       {"released": load} (the load has left the hook), {"above": y} or {"below": y} (the
//       hook's height, metres); member "pointer" (0-9, default 1).
//
// Both hold the timeline until done; "timeout" gives up. Conventions of the crane content:
// the crane object's position lies on the slewing axis, +1 on the slew axis turns the jib
// clockwise seen from above (towards +X from +Z), +1 on the trolley axis moves the trolley
// away from the axis. Details: docs/machines-crane.md.
#include <glm/glm.hpp>

namespace bw::game {

/// The crane commands a steady player gives this frame to bring the trolley over a point.
struct CraneOverCommand {
  int slew = 0;       ///< -1, 0, +1 for the slewing axis
  int trolley = 0;    ///< -1, 0, +1 for the trolley axis
  bool over = false;  ///< both at rest: the trolley is over the point within the tolerance
};

/// Slewing and trolley commands from the slewing axis point, the trolley's position and the
/// target's (only their ground positions count). The tolerance is at least one step of each
/// motion (0.4 degrees, 0.1 m), so a command that lands one step late still ends inside it.
CraneOverCommand CraneOver(glm::vec3 axisPoint, glm::vec3 trolley, glm::vec3 target, float toleranceM = 0);

}  // namespace bw::game
