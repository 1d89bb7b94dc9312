#include "building/WallCourse.h"

#include "building/Counter.h"
#include "building/PlacingBricks.h"
#include "flow/MissionAI.h"
#include "flow/ProgressBar.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace bw::game {

namespace {
constexpr float kLaySec = 0.3f;  // the glide into the slot

void ShowHand(const Ref<Object>& hand, bool on) {
  if (Object* o = hand.Get()) o->SetActive(on);
}
}  // namespace

void OpenNextCourse(Counter& counter, const WallPieceKind& finished) {
  if (finished.fullLog) log::Line(finished.fullLog);
  counter.ManageLines();
  counter.count = 0;
  // After the last course there is nothing left to ask for: no hand, no briefing.
  const bool more = counter.lineCount < static_cast<int>(counter.lines.size());
  ShowHand(finished.nextIsBricks ? counter.brickHand : counter.cementHand, more);
  ShowHand(finished.nextIsBricks ? counter.cementHand : counter.brickHand, false);
  if (!more) return;
  if (MissionAI* mission = FindObjectOfType<MissionAI>()) {
    if (ui::Text* story = mission->txtStory.Get()) story->text = finished.nextText;
    mission->ShowBriefening();
  }
}

void TouchWallCourse(Component& script, Object& course, int& childCount, const WallPieceKind& kind) {
  if (course.name() != kind.courseName) return;
  Object& piece = script.GetObject();
  // A laid piece is "Untagged": a second course contact in the same step lays nothing.
  if (!piece.CompareTag("PickAble")) return;
  childCount = course.childCount();
  Counter* counter = FindObjectOfType<Counter>();
  if (!counter) {
    log::Line("Wall: no Counter in the scene; '" + piece.Path() + "' is not laid");
    return;
  }
  if (counter->count > childCount - 1) {
    // A full course that is still open: it closes now and this piece stays in the hand.
    OpenNextCourse(*counter, kind);
    return;
  }
  // Only the piece the player holds ends the drag; a piece pushed in leaves the held one alone.
  if (PlacingBricks* drag = FindObjectOfType<PlacingBricks>()) drag->LetGo(&piece);
  tween::Kill(piece);  // a piece on its glide home stops there
  if (auto* body = piece.GetComponent<physics::Rigidbody>()) script.GetWorld().Destroy(body);
  if (auto* box = piece.GetComponent<physics::BoxCollider>()) script.GetWorld().Destroy(box);
  if (kind.logSlots) {
    log::Line("Child count: " + text::Str(childCount));
    log::Line("Count: " + text::Str(counter->count));
  }
  piece.SetTag("Untagged");
  piece.SetParent(nullptr);
  Object* slot = course.GetChild(counter->count);
  tween::DOMove(piece, slot->position(), kLaySec);
  tween::DORotate(piece, slot->eulerAngles(), kLaySec);
  if (kind.bedScale) tween::DOScale(piece, *kind.bedScale, kLaySec);
  counter->Counting();
  if (ProgressBar* bar = FindObjectOfType<ProgressBar>())
    bar->Progress(100);
  else
    log::Line("Wall: laid '" + piece.Path() + "' but the level has no progress bar");
  // The course is full with this piece: the next one opens at once, so the wall's exact piece
  // counts finish it and no spare piece is needed to close a course.
  if (counter->count > childCount - 1) OpenNextCourse(*counter, kind);
}

}  // namespace bw::game
