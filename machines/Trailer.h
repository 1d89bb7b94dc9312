#pragma once
// The truck with its trailer: shows the level's load on the bed at start; driven into the
// site's destination zone (a trigger tagged "Destination") it stops there, and then either
// completes the level (level 1) or hands control over to the tower crane (level 4).
#include "platform/core/engine.h"

namespace bw::game {

class Trailer : public Component {
  BW_CLASS(Trailer)
 public:
  Ref<Object> woodPillars;        ///< the pillar load, shown in levels 1 and 3
  Ref<Object> woodBase;           ///< the base load, shown in level 4
  Ref<Object> progressBar;        ///< the level's progress bar panel, shown by the crane hand-off
  Ref<Object> towerCranControls;  ///< the tower crane's control panel
  Ref<Object> driveControlse;     ///< the driving control panel
  Ref<Object> activeObjects;      ///< the crane task's parts and spots

  /// Linear drag that stops the truck on arrival.
  static constexpr float kArrivalDrag = 200.0f;
  /// Seconds of game time from the arrival to the crane hand-off (inside the 4-second fade).
  static constexpr float kHandOffSec = 1.5f;

  void Start() override;
  void OnTriggerEnter(physics::Collider& other) override;
  /// The timed hand-off to the tower crane (level 4): 1.5 s after it starts, the crane panel,
  /// the task's parts, the mission text and the progress bar appear, the drive panel goes,
  /// and the truck itself is switched off.
  Routine SwitchToTowerCrane();

 private:
  void Show(const Ref<Object>& target, bool on, const char* field);
};

}  // namespace bw::game
