#include "building/PlacingRods.h"

#include "building/Counter.h"
#include "building/PlacingBricks.h"
#include "flow/ProgressBar.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace bw::game {

void PlacingRods::Describe(reflect::ClassBuilder<PlacingRods>&) {}
BW_REGISTER(PlacingRods)

void PlacingRods::OnTriggerEnter(physics::Collider& other) {
  Object& zone = other.GetObject();
  log::Line("Other game object name is: " + zone.name());
  if (zone.name() != "Down") return;
  Object& rod = GetObject();
  // A rod snaps once: a second "Down" contact (in the same step or later) finds it re-tagged.
  if (!rod.CompareTag("PickAble")) return;
  Counter* counter = FindObjectOfType<Counter>();
  if (!counter) {
    log::Line("PlacingRods: no Counter in the scene; '" + rod.Path() + "' does not snap");
    return;
  }
  if (counter->count < 0 || counter->count >= zone.childCount()) {
    // No free slot: the rod stays in the hand, draggable, and nothing is counted.
    log::Line("PlacingRods: '" + zone.Path() + "' has no free slot " + text::Str(counter->count) + " for '" +
              rod.Path() + "'");
    return;
  }
  rod.SetTag("Untagged");
  if (PlacingBricks* drag = FindObjectOfType<PlacingBricks>()) drag->LetGo(&rod);
  tween::Kill(rod);  // a rod on its glide home stops there
  if (auto* box = GetComponent<physics::BoxCollider>()) GetWorld().Destroy(box);
  rod.SetParent(nullptr);
  log::Line("position count : " + text::Str(counter->count));
  Object* slot = zone.GetChild(counter->count);
  myPosition = slot;
  counter->Counting();
  tween::DOMove(rod, slot->position(), kGlideSec);
  Ref<PlacingRods> self = this;
  tween::DORotate(rod, slot->eulerAngles(), kGlideSec).OnComplete([self] {
    if (ProgressBar* bar = FindObjectOfType<ProgressBar>())
      bar->Progress(100);
    else
      log::Line("PlacingRods: a rod landed but the level has no progress bar");
    if (PlacingRods* rods = self.Get()) rods->myPosition = nullptr;
  });
}

}  // namespace bw::game
