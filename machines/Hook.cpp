#include "machines/Hook.h"

#include "flow/MissionAI.h"
#include "flow/ProgressBar.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace bw::game {

void Hook::Describe(reflect::ClassBuilder<Hook>& c) {
  c.Field("pickObjectPos", &Hook::pickObjectPos)
      .Field("towerCrane", &Hook::towerCrane)
      .Field("secondPlacingObjects", &Hook::secondPlacingObjects)
      .Handler("SecondTaskAbjects", &Hook::SecondTaskAbjects);
}
BW_REGISTER(Hook)

void Hook::OnTriggerEnter(physics::Collider& other) {
  Object& o = other.GetObject();
  // Both rules look at the same contact, pick-up first. A load already carried, a placed
  // part (re-tagged) or a used spot (destroyed, out of physics) can never match again.
  if (o.CompareTag("PickAble") && !isPick) PickUp(o);
  if (o.name() == "Position" && isPick && !o.IsDestroyRequested()) SetDown(o);
}

void Hook::PickUp(Object& load) {
  // Only the hook's own crane, and only while it runs: a hook without a working crane picks
  // up without a pause. The crane keeps the pause's end time itself, so it ends even if this
  // hook is switched off meanwhile.
  if (CranController* crane = towerCrane.Get(); crane && crane->isActiveAndEnabled())
    crane->PauseFor(kPickPauseSec);
  placingObject = &load;
  load.SetTag("Untagged");
  load.SetParent(&GetObject());
  if (auto* box = load.GetComponent<physics::BoxCollider>()) box->SetEnabled(false);
  isPick = true;
  if (Object* under = pickObjectPos.Get()) tween::DOMove(load, under->position(), kPickGlideSec);
}

void Hook::SetDown(Object& spot) {
  Object* load = placingObject.Get();
  Object* pose = spot.childCount() > 0 ? spot.GetChild(0) : nullptr;
  if (!load) {
    isPick = false;  // the load is gone (destroyed by someone): nothing to set down
    return;
  }
  if (!pose) {
    log::Line("Hook: the spot '" + spot.Path() + "' has no child for the pose; the load stays on the hook");
    return;
  }
  load->SetParent(nullptr);
  const glm::vec3 at = pose->position();
  const glm::vec3 euler = pose->eulerAngles();
  // Removed at the end of the frame: the pose can still be read in this contact.
  GetWorld().Destroy(&spot);
  tween::DOMove(*load, at, kSetDownSec);
  tween::DOScale(*load, 1.0f, kSetDownSec);
  Ref<Object> placed = load;
  tween::DORotate(*load, euler, kSetDownSec).OnComplete([placed] {
    ProgressBar* bar = FindObjectOfType<ProgressBar>();
    if (!bar) {
      log::Line("Hook: placed '" + (placed ? placed->name() : std::string("?")) +
                "' but the level has no progress bar");
      return;
    }
    bar->Progress(100);
    log::Line("Hook: placed '" + (placed ? placed->name() : std::string("?")) + "', " +
              text::Str(bar->currCount) + " of " + text::Str(bar->totalObjects));
  });
  isPick = false;
}

void Hook::SecondTaskAbjects() {
  if (MissionAI* mission = FindObjectOfType<MissionAI>()) {
    if (ui::Text* story = mission->txtStory.Get()) story->text = "Place modules now";
    mission->ShowBriefening();
  } else {
    log::Line("Hook: no MissionAI in the level for \"Place modules now\"");
  }
  if (Object* parts = secondPlacingObjects.Get()) parts->SetActive(true);
}

}  // namespace bw::game
