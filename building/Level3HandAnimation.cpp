/*
 * Plays a repeating hand gesture as a chain of tweens, each completion starting the next move. The
 * counter survives deactivation, while the position within a cycle does not. Start and OnEnable
 * share the work of launching: begun_ keeps OnEnable from acting until Start has made the first
 * launch.
 */
#include "building/Level3HandAnimation.h"

#include "platform/log/log.h"

namespace bw::game {

void Level3HandAnimation::Describe(reflect::ClassBuilder<Level3HandAnimation>& c) {
  c.Field("hand", &Level3HandAnimation::hand)
      .Field("pos1", &Level3HandAnimation::pos1)
      .Field("pos2", &Level3HandAnimation::pos2)
      .Field("pos3", &Level3HandAnimation::pos3)
      .Field("pos4", &Level3HandAnimation::pos4)
      .Handler("AnimateHand", &Level3HandAnimation::AnimateHand);
}
BW_REGISTER(Level3HandAnimation)

void Level3HandAnimation::Start() {
  begun_ = true;
  running_ = true;
  AnimateHand();
}

void Level3HandAnimation::OnEnable() {
  // If the object was switched off during the third cycle, counter is 2, so six full cycles follow
  // from the first point.
  if (!begun_ || counter >= kCycles) return;
  running_ = true;
  AnimateHand();
}

void Level3HandAnimation::OnDisable() {
  // Cleared before the kill, so a completion that still arrives stops at its running_ check
  // instead of starting another move.
  running_ = false;
  move_.Kill();
}

void Level3HandAnimation::AnimateHand() {
  if (!hand) {
    log::Line("Level3HandAnimation: hand is not set on '" + GetObject().Path() + "'; no gesture");
    return;
  }
  // Ends the move in progress, so that two chains never drive the hand at once.
  move_.Kill();
  MoveTo(0);
}

void Level3HandAnimation::MoveTo(int index) {
  const Ref<Object>* points[] = {&pos1, &pos2, &pos3, &pos4};
  Object* h = hand.Get();
  if (!h) return;
  // Index 4 is the jump back to the first point, a zero-length tween.
  const Object* point = points[index % 4]->Get();
  if (!point) {
    log::Line("Level3HandAnimation: pos" + std::to_string(index % 4 + 1) + " is not set on '" +
              GetObject().Path() + "'; the gesture stops");
    return;
  }
  const float duration = index < 4 ? kMoveSec : 0.0f;
  Ref<Level3HandAnimation> self = this;
  move_ =
      tween::DOMove(*h, point->position(), duration).SetEase(tween::Ease::Linear).OnComplete([self, index] {
        Level3HandAnimation* me = self.Get();
        if (!me || !me->running_) return;
        if (index < 4) {
          me->MoveTo(index + 1);
          return;
        }
        // Reached only after the jump, index 4, so an interrupted cycle is not counted.
        me->counter += 1;
        if (me->counter >= kCycles) {
          if (Object* h = me->hand.Get()) h->SetActive(false);
          return;
        }
        me->MoveTo(0);
      });
}

}  // namespace bw::game
