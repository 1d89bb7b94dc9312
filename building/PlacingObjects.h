#pragma once
// Places a group of parts by animation, one after another: each part glides into the pose of
// its marker, and the next glide starts when the previous one lands. In levels 10, 12 and 13 a
// finished group leads to the next: the screen blinks, the next group's controls appear, the
// hook is freed, and 2.5 s later the view turns, the mission text asks for the next parts and
// only the next group is shown (level 12 also moves its crane before the fourth group).
#include <vector>

#include "platform/core/engine.h"
#include "platform/scenes/bindings.h"

namespace bw::game {

class PlacingObjects : public Component, public scenes::LoadChecked {
  BW_CLASS(PlacingObjects)
 public:
  std::vector<Ref<Object>> placingParents;           ///< the level's groups, in order
  std::vector<Ref<Object>> placingObjects;           ///< the parts this script places, in order
  std::vector<Ref<Object>> placingObjectsPositions;  ///< the marker of each part, index-aligned
  Ref<Object> placer;         ///< activated each time a further group becomes available
  float animationSpeed = 1;   ///< seconds of each glide
  int count = 0;              ///< index of the next part to place
  int placing = 0;            ///< index of the current group in placingParents
  Ref<Object> crane;          ///< the crane moved in level 12
  Ref<Object> cranePosition;  ///< where it goes
  Ref<Object> cranParent;     ///< its new parent

  static constexpr float kNextGroupSec = 2.5f;  ///< from the blink to the next group

  /// Places the part at index `count`, and on landing the next one, to the end of the list.
  /// A call while a glide runs, or once every part is placed, does nothing.
  void PlacingNow();
  /// Prepares the next group: the view's yaw, the mission text, level 12's crane, the groups.
  Routine WaitForAnother();

  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;

 private:
  void Landed();
  bool gliding_ = false;
};

}  // namespace bw::game
