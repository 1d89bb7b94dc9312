#pragma once
// The drag hint of level 3: a hand picture glides through four points (0.5 s each, linear),
// jumps back to the first, and does so 8 times (about 16 s); then it is hidden. The gesture
// stops when this object is deactivated and resumes with a fresh cycle when it is activated
// again, until its 8 cycles are done.
#include "platform/core/object.h"
#include "platform/tween/tween.h"

namespace bw::game {

class Level3HandAnimation : public Component {
  BW_CLASS(Level3HandAnimation)
 public:
  Ref<Object> hand;                    ///< the hand picture, moved in world space
  Ref<Object> pos1, pos2, pos3, pos4;  ///< the four points of the gesture, in order
  int counter = 0;                     ///< working: gesture cycles done

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  /// One cycle: to pos1, pos2, pos3, pos4, jump to pos1; then the next cycle, or after the 8th
  /// the hand is hidden.
  void AnimateHand();

  static constexpr float kMoveSec = 0.5f;
  static constexpr int kCycles = 8;

 private:
  /// Glides to point `index` (0 to 3), then to the next; after the last, jumps to the first.
  void MoveTo(int index);

  tween::Tween move_;
  bool begun_ = false;
  bool running_ = false;
};

}  // namespace bw::game
