#pragma once
// A place of the interior drag and drop: it takes exactly one item picture, recognised by its
// object name. The right picture dropped here shows the real furnishing in the room with a short
// shake, removes the picture and the zone, and counts one item on the level's progress bar; any
// other drop leaves everything as it is (the picture flies home on its own).
//
// A pointing hand can sweep over the panel five times (AnimateHand, bound in the scene where a
// hint is wanted), and Levelcomplete ends the level at once (bound to a button).
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace bw::game {

class DropZone : public Component, public ui::PointerHandler<DropZone> {
  BW_CLASS(DropZone)
 public:
  Ref<Object> dragObj;       ///< the item picture that belongs here; matched by object name
  Ref<Object> activeObject;  ///< the furnishing shown in the room when the right item arrives
  std::string fieldname;     ///< working: the name of the last picture dropped here
  Ref<Object> hand;          ///< the pointing-hand picture of the gesture hint
  int handAnimCount = 0;     ///< working: gesture sweeps done

  static constexpr float kShakeSec = 0.1f;
  static constexpr float kShakeDegrees = 10.0f;
  static constexpr int kShakeVibrato = 2;
  static constexpr float kHandSweepSec = 1.0f;
  static constexpr float kHandEndX = 288.0f;
  static constexpr float kHandStartX = -827.8f;
  static constexpr int kHandSweeps = 5;

  void OnDrop(const ui::PointerEventData& e) override;
  // Pointer enter and exit do nothing: the zone takes drops only.

  /// Sweeps `hand` five times (1 s each) across the panel, then hides it.
  void AnimateHand();
  /// Completes the level at once, whatever the progress bar shows.
  void Levelcomplete();

 private:
  void Sweep();
};

}  // namespace bw::game
