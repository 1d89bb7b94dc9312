#include "machines/Trailer.h"

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "flow/Preferences.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::game {

void Trailer::Describe(reflect::ClassBuilder<Trailer>& c) {
  c.Field("woodPillars", &Trailer::woodPillars)
      .Field("woodBase", &Trailer::woodBase)
      .Field("progressBar", &Trailer::progressBar)
      .Field("towerCranControls", &Trailer::towerCranControls)
      .Field("driveControlse", &Trailer::driveControlse)
      .Field("activeObjects", &Trailer::activeObjects);
}
BW_REGISTER(Trailer)

void Trailer::Show(const Ref<Object>& target, bool on, const char* field) {
  if (Object* o = target.Get())
    o->SetActive(on);
  else
    log::Line("Trailer on '" + GetObject().Path() + "': " + field + " is not set");
}

void Trailer::Start() {
  const int level = Preferences::Instance().Level();
  if (level == 1 || level == 3) Show(woodPillars, true, "woodPillars");
  if (level == 4) Show(woodBase, true, "woodBase");
}

void Trailer::OnTriggerEnter(physics::Collider& other) {
  Object& zone = other.GetObject();
  // Several colliders of the truck may enter the zone in the same step; the first one uses
  // it up (a zone asked to go counts as gone), so the arrival acts once.
  if (!zone.CompareTag("Destination") || zone.IsDestroyRequested()) return;
  GetWorld().Destroy(&zone);
  if (auto* body = GetComponent<physics::Rigidbody>()) body->drag = kArrivalDrag;

  const int level = Preferences::Instance().Level();
  if (level != 1 && level != 4) return;
  GameManager* game = FindObjectOfType<GameManager>();
  if (!game) {
    log::Line("Trailer: no GameManager in the scene to report the arrival to");
    return;
  }
  if (level == 1) {
    game->LevelComplete();
  } else {
    game->BlinkingScreen();
    StartCoroutine(SwitchToTowerCrane());
  }
}

Routine Trailer::SwitchToTowerCrane() {
  co_await WaitForSeconds(kHandOffSec);
  Show(towerCranControls, true, "towerCranControls");
  Show(driveControlse, false, "driveControlse");
  Show(activeObjects, true, "activeObjects");
  if (MissionAI* mission = FindObjectOfType<MissionAI>()) {
    if (ui::Text* story = mission->txtStory.Get())
      story->text = "Pick base parts and place on highlighted area";
    mission->ShowBriefening();
  } else {
    log::Line("Trailer: no MissionAI in the level for the crane's mission text");
  }
  Show(progressBar, true, "progressBar");
  // The routine's own object: this ends the routine. The camera and the driving input stay.
  GetObject().SetActive(false);
}

}  // namespace bw::game
