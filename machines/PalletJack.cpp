/*
 * Moves loads with a pallet jack: touching a "PickAble" object glides it onto the forks, which
 * then rise, and the load is later either lowered to the ground or passed to the loader.
 * Collisions start these moves, tween callbacks finish them, and FixedUpdate drives the forks from
 * moveUp and moveDown. The shared state is myObject with load_, which goes from None to Taking
 * during the glide and to Carrying once seated; only a Carrying load can be set down or passed on.
 * Outside levels 3 and 9, a load placed on the loader also hands the driving over to it.
 */
#include "machines/PalletJack.h"

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "flow/Preferences.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

void PalletJack::Describe(reflect::ClassBuilder<PalletJack>& c) {
  c.Field("lifter", &PalletJack::lifter)
      .Field("moveSpeed", &PalletJack::moveSpeed)
      .Field("lifterHeightMin", &PalletJack::lifterHeightMin)
      .Field("lifterHeightMax", &PalletJack::lifterHeightMax)
      .Field("heighForRigid", &PalletJack::heighForRigid)
      .Field("loader", &PalletJack::loader)
      .Field("loaderPlacePos", &PalletJack::loaderPlacePos)
      .Field("level7Position", &PalletJack::level7Position)
      .Field("driveControls", &PalletJack::driveControls)
      .Field("btnUnload", &PalletJack::btnUnload)
      .Field("objectPos", &PalletJack::objectPos)
      .Field("forkLifterControl", &PalletJack::forkLifterControl)
      .Field("freeRegCam", &PalletJack::freeRegCam)
      .Field("playerCam", &PalletJack::playerCam)
      .Field("arrows", &PalletJack::arrows)
      .Handler("Unload", &PalletJack::Unload);
}
BW_REGISTER(PalletJack)

namespace {

void Show(const Ref<Object>& link, bool on, const char* field) {
  if (Object* o = link.Get())
    o->SetActive(on);
  else
    log::Line(std::string("PalletJack: ") + field + " is not set; that step is skipped");
}

// Only a BoxCollider is switched off; a load without one is left as it is.
void DisableBox(Object& load) {
  if (auto* box = load.GetComponent<physics::BoxCollider>()) box->SetEnabled(false);
}
}  // namespace

void PalletJack::SetDriving(Object* machine, bool on) const {
  if (!machine) return;
  if (auto* vehicle = machine->GetComponent<vehicles::Vehicle>())
    vehicle->drivingInput = on;
  else
    log::Line("PalletJack: '" + machine->name() + "' has no Vehicle to drive");
}

// A jack without a Vehicle counts as not driving, so restoring this value after a pick-up does not
// try to enable its input.
bool PalletJack::Driving() const {
  auto* vehicle = GetComponent<vehicles::Vehicle>();
  return vehicle && vehicle->drivingInput;
}

void PalletJack::Start() {
  // Counted once, in every level; loads that lose the tag later do not lower the number.
  totalObjects = static_cast<int>(GetWorld().FindAllWithTag("PickAble").size());
  if (CurrentLevel() != 7) return;
  // Level 7 only shows the jack, parked beside the house.
  if (Object* at = level7Position.Get()) {
    GetObject().SetPosition(at->position());
    GetObject().SetRotation(at->rotation());
  } else {
    log::Line("PalletJack: level7Position is not set; the jack keeps its scene pose");
  }
  SetDriving(&GetObject(), false);
  GetObject().SetStatic(true);
}

void PalletJack::FixedUpdate() {
  Object* forks = lifter.Get();
  if (!forks) return;
  const float step = moveSpeed * GetWorld().deltaTime();
  // The forks' own up axis expressed in their parent's space, so tilted forks slide along their
  // tilt while the height limits still compare local Y.
  const glm::vec3 up = forks->localRotation() * glm::vec3(0.0f, 1.0f, 0.0f);
  if (moveUp) {
    // This return also skips the lowering below, so moveUp must be cleared before forks at the top
    // can come down. The limit is tested before the step, so untilted forks may pass it by less
    // than one step: at 0.99 with a limit of 1.0 and a step of 0.02 they stop at 1.01.
    if (forks->localPosition().y >= lifterHeightMax) return;
    forks->SetLocalPosition(forks->localPosition() + up * step);
  }
  if (moveDown) {
    if (forks->localPosition().y > lifterHeightMin) {
      forks->SetLocalPosition(forks->localPosition() - up * step);
      return;
    }
    // Reached only on a tick that finds the forks already at or below the minimum, so the load is
    // released after the lowering has finished.
    if (myObject.Get() && !placed && load_ == Load::Carrying) SetDown();
  }
}

// The caller must have checked that myObject is set. Removing the "PickAble" tag keeps the next
// contact from picking the same load up again, and placed keeps OnTriggerStay from showing the
// unload button until another load is seated.
void PalletJack::SetDown() {
  Object* load = myObject.Get();
  load->SetParent(nullptr);
  load->SetTag("Untagged");
  myObject = nullptr;
  load_ = Load::None;
  placed = true;
  Show(btnUnload, false, "btnUnload");
  picked = false;
  log::Line("PalletJack: set down '" + load->name() + "'");
}

void PalletJack::OnTriggerStay(physics::Collider& other) {
  // This repeats while the jack stays in the zone, so the button is activated only when it is not
  // active yet.
  if (other.GetObject().name() == "Final" && !placed) {
    if (Object* button = btnUnload.Get(); button && !button->activeSelf()) button->SetActive(true);
  }
}

void PalletJack::Unload() {
  // Only the direction changes here; FixedUpdate lowers the forks over the following ticks and
  // sets the load down at the bottom.
  moveUp = false;
  moveDown = true;
}

void PalletJack::OnCollisionEnter(const physics::Collision& collision) {
  if (!collision.object) return;
  Object& other = *collision.object;
  log::Line("Tag " + other.tag() + "Name: " + other.name());
  if (other.CompareTag("PickAble") && !picked) {
    PickUp(other);
  } else if (other.CompareTag("Loader") && other.name() == "Loader" && myObject.Get()) {
    // A load still gliding onto the forks is not the jack's to give yet.
    if (load_ == Load::Carrying) PutOnLoader(other);
  }
  // A "Truck" contact leaves the load where it is, and the jack's own: it can still be set down
  // or put on the loader.
}

void PalletJack::PickUp(Object& load) {
  // Read before the input is switched off; in the opposite order it would always be false and the
  // jack would never drive again.
  drivingBeforePick_ = Driving();
  SetDriving(&GetObject(), false);
  myObject = &load;
  DisableBox(load);
  // Set as the glide starts, so touching a second load meanwhile does not replace the first.
  picked = true;
  load_ = Load::Taking;
  Object* seat = objectPos.Get();
  if (!seat) {
    log::Line("PalletJack: objectPos is not set; the load is taken where it stands");
    Seated();
    return;
  }
  // Both tweens last equally long, and only the move reports completion. The seat's pose is read
  // once here, which is why the jack's input stays off during the glide.
  tween::DORotate(load, seat->eulerAngles(), kPickGlideSec);
  Ref<PalletJack> self = this;
  tween::DOMove(load, seat->position(), kPickGlideSec).OnComplete([self] {
    if (PalletJack* jack = self.Get()) jack->Seated();
  });
}

void PalletJack::Drop(const Object& load) {
  // A call about any object other than the current load changes nothing.
  if (myObject.Get() != &load) return;
  // Taken from the forks mid-glide: the jack drives again as it did before the pick-up.
  if (load_ == Load::Taking) SetDriving(&GetObject(), drivingBeforePick_);
  myObject = nullptr;
  picked = false;
  placed = true;
  load_ = Load::None;
}

void PalletJack::Seated() {
  // The jack drives again only if it could before: a parked jack stays parked.
  SetDriving(&GetObject(), drivingBeforePick_);
  Object* load = myObject.Get();
  // Empty when the load was dropped or destroyed during the glide; the input is restored, but the
  // forks do not rise.
  if (!load) return;
  load_ = Load::Carrying;
  if (Object* forks = lifter.Get()) load->SetParent(forks);
  if (Object* arrow = load->FindChild("Arrow")) arrow->SetActive(false);
  placed = false;
  moveDown = false;
  moveUp = true;
  log::Line("PalletJack: took '" + load->name() + "'");
}

// Needs a load in myObject that has finished its glide, which OnCollisionEnter checks. The jack's
// own state is cleared before the tween ends, so the callback uses only the jack and not the load.
void PalletJack::PutOnLoader(Object& other) {
  Object* load = myObject.Get();
  load->SetParent(&other);
  DisableBox(*load);
  Object* seat = loaderPlacePos.Get();
  glm::vec3 at = other.position(), euler = other.eulerAngles();
  if (seat) {
    at = seat->position();
    euler = seat->eulerAngles();
  } else {
    log::Line("PalletJack: loaderPlacePos is not set; the load goes to the loader's origin");
  }
  tween::DORotate(*load, euler, kLoaderTurnSec);
  // The load has left the forks: the jack may take the next one.
  myObject = nullptr;
  picked = false;
  load_ = Load::None;
  log::Line("PalletJack: '" + load->name() + "' onto the loader");
  Ref<PalletJack> self = this;
  tween::DOMove(*load, at, kLoaderMoveSec).OnComplete([self] {
    PalletJack* jack = self.Get();
    if (!jack) return;
    const int level = CurrentLevel();
    // In levels 3 and 9 the jack keeps the driving and can fetch further loads.
    if (level == 9 || level == 3) return;
    if (GameManager* game = jack->GetWorld().FindObjectOfType<GameManager>())
      game->BlinkingScreen();
    else
      log::Line("PalletJack: no GameManager in the scene for the blink");
    if (jack->GetObject().activeInHierarchy()) jack->StartCoroutine(jack->SwitchToLoader());
  });
}

Routine PalletJack::SwitchToLoader() {
  co_await WaitForSeconds(kHandOffSec);
  // The jack's first child is hidden here and the loader's first child is shown further down, so
  // the child order of both objects matters.
  if (GetObject().childCount() > 0) GetObject().GetChild(0)->SetActive(false);
  Show(driveControls, true, "driveControls");
  Show(forkLifterControl, false, "forkLifterControl");
  Show(freeRegCam, false, "freeRegCam");
  Object* next = loader.Get();
  if (Object* cam = playerCam.Get()) {
    cam->SetActive(true);
    // The vehicle camera of the drive layer; a level whose rig is a follow camera turns that.
    if (auto* vehicleCam = cam->GetComponent<vehicles::VehicleCamera>())
      vehicleCam->SetTarget(next);
    else if (auto* follow = cam->GetComponent<vehicles::FollowCamera>())
      follow->SetAnchor(next);
    else
      log::Line("PalletJack: playerCam '" + cam->name() + "' has no camera to point at the loader");
  } else {
    log::Line("PalletJack: playerCam is not set; the camera stays");
  }
  Show(arrows, true, "arrows");
  if (next) {
    SetDriving(next, true);
    if (next->childCount() > 0) next->GetChild(0)->SetActive(true);
  } else {
    log::Line("PalletJack: loader is not set; nobody takes over");
  }
  // Runs even when no loader is set, so the jack's input ends off in either case.
  SetDriving(&GetObject(), false);
  if (MissionAI* mission = GetWorld().FindObjectOfType<MissionAI>()) {
    if (ui::Text* story = mission->txtStory.Get()) story->text = "Drive to the construction site";
  } else {
    log::Line("PalletJack: no MissionAI in the level for \"Drive to the construction site\"");
  }
  log::Line("PalletJack: the loader takes over");
}

}  // namespace bw::game
