/*
 * Runs a chain of glides that feeds itself: PlacingNow starts one move, and its completion calls
 * Landed, which raises the index and calls PlacingNow again until the shorter of the two lists is
 * used up. An unset part or marker ends the chain early with a log line. In the levels GroupLevel
 * accepts, the last landing also raises the group index, if a later group exists, and starts a
 * coroutine that switches the visible group after a wait.
 */
#include "building/PlacingObjects.h"

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "flow/Preferences.h"
#include "machines/Hook.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

void PlacingObjects::Describe(reflect::ClassBuilder<PlacingObjects>& c) {
  c.Field("placingParents", &PlacingObjects::placingParents)
      .Field("placingObjects", &PlacingObjects::placingObjects)
      .Field("placingObjectsPositions", &PlacingObjects::placingObjectsPositions)
      .Field("placer", &PlacingObjects::placer)
      .Field("animationSpeed", &PlacingObjects::animationSpeed)
      .Field("count", &PlacingObjects::count)
      .Field("placing", &PlacingObjects::placing)
      .Field("crane", &PlacingObjects::crane)
      .Field("cranePosition", &PlacingObjects::cranePosition)
      .Field("cranParent", &PlacingObjects::cranParent)
      .Handler("PlacingNow", &PlacingObjects::PlacingNow);
}
BW_REGISTER(PlacingObjects)

namespace {
bool GroupLevel(int level) { return level == 10 || level == 12 || level == 13; }
}  // namespace

void PlacingObjects::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  if (placingObjects.size() != placingObjectsPositions.size())
    problems.push_back(
        {"placingObjectsPositions", "has " + text::Str(static_cast<int>(placingObjectsPositions.size())) +
                                        " markers for " + text::Str(static_cast<int>(placingObjects.size())) +
                                        " placingObjects; every part needs its marker at the same index"});
}

void PlacingObjects::PlacingNow() {
  // The shorter list sets the limit, so both lookups below stay in range: 5 parts with 4 markers
  // place indexes 0 to 3.
  const int parts = static_cast<int>(std::min(placingObjects.size(), placingObjectsPositions.size()));
  if (gliding_ || count < 0 || count >= parts) {
    log::Line("PlacingObjects on '" + GetObject().Path() +
              "': " + (gliding_ ? std::string("a part is still gliding") : "no part left to place") +
              "; nothing to do");
    return;
  }
  Object* part = placingObjects[count].Get();
  Object* marker = placingObjectsPositions[count].Get();
  if (!part || !marker) {
    log::Line("PlacingObjects on '" + GetObject().Path() + "': part " + text::Str(count) +
              " or its marker is not set");
    return;
  }
  // Detached from its group, the part stays visible when WaitForAnother later hides that group.
  part->SetParent(nullptr);
  tween::DORotate(*part, marker->eulerAngles(), animationSpeed);
  gliding_ = true;
  Ref<PlacingObjects> self = this;
  // Only the move reports the landing; the turn runs for the same time. The callback tests its Ref
  // because this component may be gone by then.
  tween::DOMove(*part, marker->position(), animationSpeed).OnComplete([self] {
    if (PlacingObjects* placer = self.Get()) placer->Landed();
  });
}

void PlacingObjects::Landed() {
  // Cleared before the call below, or PlacingNow would refuse the next part as still gliding.
  gliding_ = false;
  count += 1;
  const int parts = static_cast<int>(std::min(placingObjects.size(), placingObjectsPositions.size()));
  if (count < parts) {
    PlacingNow();
    return;
  }
  if (count != parts || !GroupLevel(Preferences::Instance().Level())) return;
  log::Line("Calling and placing count is " + text::Str(placing));
  // The last group has no successor: with 4 groups, placing 2 goes on to 3, while placing 3 stops
  // here.
  if (placing >= static_cast<int>(placingParents.size()) - 1) return;
  placing += 1;
  if (Object* next = placer.Get()) next->SetActive(true);
  if (Hook* hook = FindObjectOfType<Hook>()) hook->isPick = false;
  if (GameManager* game = FindObjectOfType<GameManager>()) game->BlinkingScreen();
  StartCoroutine(WaitForAnother());
  log::Line("Placing count: " + text::Str(placing));
}

Routine PlacingObjects::WaitForAnother() {
  co_await WaitForSeconds(kNextGroupSec);
  const int level = Preferences::Instance().Level();
  if (auto* look = FindObjectOfType<vehicles::FreeLookCamera>())
    look->yaw = level == 10 ? 90.0f : level == 12 ? -90.0f : 0.0f;
  if (MissionAI* mission = FindObjectOfType<MissionAI>())
    if (ui::Text* story = mission->txtStory.Get()) story->text = "Place next parts";
  // Landed raised the index before starting this coroutine, so 3 means the group about to be
  // shown, not the one just finished.
  if (level == 12 && placing == 3) {
    if (Object* c = crane.Get(); c && cranePosition) {
      c->SetPosition(cranePosition->position());
      c->SetRotation(cranePosition->rotation());
      c->SetParent(cranParent.Get());
    } else {
      log::Line("PlacingObjects: level 12 has no crane or cranePosition to move");
    }
  }
  for (int i = 0; i < static_cast<int>(placingParents.size()); ++i)
    if (Object* group = placingParents[i].Get()) group->SetActive(i == placing);
}

}  // namespace bw::game
