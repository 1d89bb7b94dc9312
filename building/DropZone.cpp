/*
 * Accepts a dragged item picture when its name matches the expected one, then swaps it for the
 * furnishing and reports progress. Separately, AnimateHand drives a hint through Sweep, which
 * restarts itself from tween callbacks until enough passes are counted. Those callbacks hold a Ref
 * to the zone and resolve it again, since the zone or hand may be gone by the time they run.
 */
#include "building/DropZone.h"

#include "building/Draggable.h"
#include "flow/GameManager.h"
#include "flow/ProgressBar.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"

namespace bw::game {

void DropZone::Describe(reflect::ClassBuilder<DropZone>& c) {
  c.Field("dragObj", &DropZone::dragObj)
      .Field("activeObject", &DropZone::activeObject)
      .Field("hand", &DropZone::hand)
      .Handler("AnimateHand", &DropZone::AnimateHand)
      .Handler("Levelcomplete", &DropZone::Levelcomplete);
}
BW_REGISTER(DropZone)

void DropZone::OnDrop(const ui::PointerEventData& e) {
  Object* dragged = e.dragTarget.Get();
  // Only an item picture can be placed: a slider or a list dragged over the zone is no item.
  Draggable* item = dragged ? dragged->GetComponent<Draggable>() : nullptr;
  if (!item) {
    log::Line("DropZone '" + GetObject().Path() + "': a drop of " +
              (dragged ? "'" + dragged->name() + "', which is no item picture," : std::string("nothing")) +
              " is ignored");
    return;
  }
  // Recorded before the match is tested, so it also holds the name of a rejected picture.
  fieldname = dragged->name();
  Object* wanted = dragObj.Get();
  if (!wanted) {
    log::Line("DropZone '" + GetObject().Path() + "': dragObj is not set; no item fits here");
    return;
  }
  // Names are compared rather than objects, so a different picture with the same name is accepted
  // too.
  if (fieldname != wanted->name()) return;  // the picture flies home when its drag ends

  // A missing furnishing is only logged: the picture and zone are still removed and the item still
  // counts.
  if (Object* fitting = activeObject.Get()) {
    fitting->SetActive(true);
    tween::DOShakeRotation(*fitting, kShakeSec, kShakeDegrees, kShakeVibrato, 0.0f);
  } else {
    log::Line("DropZone '" + GetObject().Path() + "': activeObject is not set; nothing is shown in the room");
  }
  dragged->SetActive(false);
  // Switching the zone off does not end this call; the progress report below still runs.
  GetObject().SetActive(false);
  log::Line("DropZone: placed '" + fieldname + "'");
  if (ProgressBar* bar = GetWorld().FindObjectOfType<ProgressBar>())
    bar->Progress(100);
  else
    log::Line("DropZone: no ProgressBar in the scene; the item is not counted");
}

void DropZone::AnimateHand() {
  if (!hand.Get()) {
    log::Line("DropZone '" + GetObject().Path() + "': hand is not set; no gesture");
    return;
  }
  Sweep();
}

// One pass glides the hand to kHandEndX, and a zero-length tween then puts it back at kHandStartX
// for the next.
void DropZone::Sweep() {
  Object* h = hand.Get();
  if (!h) return;
  Ref<DropZone> self = this;
  tween::DOLocalMoveX(*h, kHandEndX, kHandSweepSec).OnComplete([self] {
    DropZone* zone = self.Get();
    Object* h = zone ? zone->hand.Get() : nullptr;
    if (!h) return;
    tween::DOLocalMoveX(*h, kHandStartX, 0.0f).OnComplete([self] {
      DropZone* zone = self.Get();
      if (!zone) return;
      // Counted once the hand is back at its start. Passes one to four each start another; the
      // fifth makes the count 5 and hides the hand.
      zone->handAnimCount += 1;
      if (zone->handAnimCount < kHandSweeps)
        zone->Sweep();
      else if (Object* h = zone->hand.Get())
        h->SetActive(false);
    });
  });
}

void DropZone::Levelcomplete() {
  if (GameManager* game = GetWorld().FindObjectOfType<GameManager>())
    game->LevelComplete();
  else
    log::Line("DropZone: no GameManager in the scene; the level cannot be completed");
}

}  // namespace bw::game
