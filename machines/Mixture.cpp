/*
 * Runs a mixer truck's timed sequences: the drum spins each frame, a tagged zone stops the truck,
 * and coroutines and tween callbacks carry it through the worker hand-off, the pour and the pump
 * hand-off. A missing link is logged and skipped, so the steps after it still run. The pour and
 * the pump hand-off are guarded by members that change before the first delay and never return to
 * their starting value, so each runs once per truck. Tween callbacks hold a Ref to the truck and
 * test it, in case the truck is gone when the tween finishes.
 */
#include "machines/Mixture.h"

#include "flow/Preferences.h"
#include "machines/MachineSteps.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/time/time.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

void Mixture::Describe(reflect::ClassBuilder<Mixture>& c) {
  c.Field("speed", &Mixture::speed)
      .Field("rotatePart", &Mixture::rotatePart)
      .Field("btnUnlod", &Mixture::btnUnlod)
      .Field("fillingParticles", &Mixture::fillingParticles)
      .Field("controls", &Mixture::controls)
      .Field("thrower", &Mixture::thrower)
      .Field("moveRight", &Mixture::moveRight)
      .Field("fillingConcrete", &Mixture::fillingConcrete)
      .Field("hideObjects", &Mixture::hideObjects)
      .Field("activeObjects", &Mixture::activeObjects)
      .Field("progressBar", &Mixture::progressBar)
      .Field("upComingObject", &Mixture::upComingObject)
      .Field("newPosition", &Mixture::newPosition)
      .Field("pump", &Mixture::pump)
      .Field("level7NewPosition", &Mixture::level7NewPosition)
      .Field("pumpFillingObject", &Mixture::pumpFillingObject)
      .Field("camFollwPart", &Mixture::camFollwPart)
      .Field("pumpControls", &Mixture::pumpControls)
      .Handler("UnloadMixture", &Mixture::UnloadMixture)
      .Handler("ParkMixture", &Mixture::ParkMixture)
      .Handler("SwitchToPump", &Mixture::SwitchToPump);
}
BW_REGISTER(Mixture)

void Mixture::PlaceAt(const Ref<Object>& pose, const char* field) {
  // The pose is copied once, position and rotation together; the truck does not follow the object
  // afterwards.
  if (Object* at = LinkedOrSkip(*this, pose, field))
    GetObject().SetPositionAndRotation(at->position(), at->rotation());
}

void Mixture::PointCamera(const Ref<Object>& anchor, const char* field) const {
  // The anchor is resolved before the camera is looked up, so an unset field is logged even in a
  // scene without a follow camera. With a camera but no anchor, the camera keeps the anchor it
  // had.
  Object* at = LinkedOrSkip(*this, anchor, field);
  if (auto* camera = FindObjectOfType<vehicles::FollowCamera>()) {
    if (at) camera->SetAnchor(at);
  } else {
    log::Line("Mixture: no follow camera in the scene to point at " + std::string(field));
  }
}

void Mixture::Start() {
  const int level = CurrentLevel();
  if (level == 4)
    ShowLinked(*this, thrower, true, "thrower");
  else if (level == 9)
    ShowLinked(*this, fillingParticles, true, "fillingParticles");
}

void Mixture::Update() {
  // Scaling by the frame time keeps the spin independent of the frame rate: at 50 degrees per
  // second a 0.02 s frame turns the drum by 1 degree, and a full turn takes 7.2 s.
  if (Object* drum = rotatePart.Get()) drum->Rotate({kDrumDegPerSec * Time::deltaTime(), 0.0f, 0.0f});
}

void Mixture::OnTriggerEnter(physics::Collider& other) {
  Object& zone = other.GetObject();
  // Several colliders of the truck may enter the zone in one step; the first one uses it up
  // (a zone asked to go counts as gone), so the arrival acts once.
  if (!zone.CompareTag("Destination") || zone.IsDestroyRequested()) return;
  GetWorld().Destroy(&zone);
  if (auto* body = GetComponent<physics::Rigidbody>())
    body->drag = kArrivalDrag;
  else
    log::Line("Mixture on '" + GetObject().Path() + "': no Rigidbody to stop");
  // In the other levels the arrival ends here, with the zone used up and the truck braked by the
  // high drag.
  if (CurrentLevel() != 5) return;
  BlinkScreen(*this);
  log::Line("Siwtch to worker");
  StartCoroutine(SwitchToWorker());
}

Routine Mixture::SwitchToWorker() {
  co_await WaitForSeconds(kHandOffSec);
  // The drive panel is optional like the level's other panels: without one the wall task
  // still appears.
  if (MissionAI* mission = FindObjectOfType<MissionAI>(); mission && mission->driveControls)
    mission->driveControls->SetActive(false);
  else
    log::Line("Mixture: the level has no driveControls to hide; that step is skipped");
  ShowLinked(*this, hideObjects, false, "hideObjects");
  ShowLinked(*this, activeObjects, true, "activeObjects");
  BriefMission(*this, "Place cement and then bricks to make wall");
  ShowLinked(*this, progressBar, true, "progressBar");
  ShowLinked(*this, fillingParticles, true, "fillingParticles");
  PlaceAt(newPosition, "newPosition");
  if (Object* mortar = LinkedOrSkip(*this, upComingObject, "upComingObject")) {
    // The callback runs about 3 s later, after this coroutine has ended, so it captures a Ref to
    // the truck instead of using the coroutine's own this. The stream switched on above is
    // switched off once the mortar has arrived.
    Ref<Mixture> self = this;
    tween::DOLocalMoveY(*mortar, kMortarY, kMortarSec).OnComplete([self] {
      Mixture* truck = self.Get();
      if (!truck) return;
      ShowLinked(*truck, truck->fillingParticles, false, "fillingParticles");
      log::Line("Show hand animation");
    });
  }
}

// Calling this again parks and briefs again, but BlinkingButton keeps the pulse to a single chain.
void Mixture::ParkMixture() {
  ShowLinked(*this, controls, true, "controls");
  BlinkingButton();
  PlaceAt(newPosition, "newPosition");
  BriefMission(*this, "Press button to fill area");
}

void Mixture::BlinkingButton() {
  // One pulse per button: a second chain would fight the first over the button's scale.
  if (pulsing_ || !LinkedOrSkip(*this, btnUnlod, "btnUnlod")) return;
  pulsing_ = true;
  Pulse(kPulseScale);
}

// Each call scales the button one way, and its completion calls Pulse with the other target: 0.9,
// 1, 0.9 and so on, half a second each. The exact float comparison works because the target is
// passed on unchanged and is only ever kPulseScale or 1. The chain ends when the button or the
// truck no longer exists.
void Mixture::Pulse(float to) {
  Object* button = btnUnlod.Get();
  if (!button) return;
  Ref<Mixture> self = this;
  tween::DOScale(*button, to, kPulseHalfSec).OnComplete([self, to] {
    if (Mixture* truck = self.Get()) truck->Pulse(to == kPulseScale ? 1.0f : kPulseScale);
  });
}

void Mixture::UnloadMixture() {
  if (pour_ != Pour::Ready) {
    log::Line("Mixture on '" + GetObject().Path() + "': UnloadMixture ignored: " +
              (pour_ == Pour::Pouring ? "it is pouring" : "it has poured already"));
    return;
  }
  // The state changes before the drum's 2 s turn begins, so a second click during the turn is
  // already refused.
  pour_ = Pour::Pouring;
  ShowLinked(*this, btnUnlod, false, "btnUnlod");
  Object* drum = LinkedOrSkip(*this, rotatePart, "rotatePart");
  // With no drum to turn, the pour starts at once, so the level can still be completed.
  if (!drum) {
    DrumTurned();
    return;
  }
  Ref<Mixture> self = this;
  tween::DOLocalRotate(*drum, kDrumPourEuler, kDrumTurnSec).OnComplete([self] {
    if (Mixture* truck = self.Get()) truck->DrumTurned();
  });
}

void Mixture::DrumTurned() {
  ShowLinked(*this, fillingParticles, true, "fillingParticles");
  Ref<Mixture> self = this;
  // Shared by both branches below: it runs when the concrete has finished its 20 s move, or
  // immediately when there is no concrete to move. The pour is marked Done in every level before
  // the level test; only level 5 reports completion.
  auto poured = [self] {
    Mixture* truck = self.Get();
    if (!truck) return;
    truck->pour_ = Pour::Done;
    if (CurrentLevel() != 5) return;
    if (GameManager* game = FindObjectOfType<GameManager>())
      game->LevelComplete();
    else
      log::Line("Mixture: no GameManager in the scene to report the pour to");
  };
  if (Object* concrete = LinkedOrSkip(*this, fillingConcrete, "fillingConcrete"))
    tween::DOLocalMoveY(*concrete, kConcreteY, kPourSec).OnComplete(poured);
  else
    poured();
}

void Mixture::SwitchToPump() {
  if (pumpHandOff_) {
    log::Line("Mixture on '" + GetObject().Path() + "': SwitchToPump ignored: the pump has it already");
    return;
  }
  // Set before the coroutine starts, so a second event during the 8 s of waits (1.5 + 5 + 1.5)
  // cannot start another hand-off.
  pumpHandOff_ = true;
  StartCoroutine(PumpHandOff());
}

Routine Mixture::PumpHandOff() {
  co_await WaitForSeconds(kHandOffSec);
  PlaceAt(level7NewPosition, "level7NewPosition");
  // The camera watches the hopper during the pour and moves to camFollwPart only after the blink,
  // when the pump's panel is shown.
  PointCamera(pumpFillingObject, "pumpFillingObject");
  ShowLinked(*this, fillingParticles, true, "fillingParticles");
  co_await WaitForSeconds(kPumpPourSec);
  BlinkScreen(*this);
  co_await WaitForSeconds(kHandOffSec);
  ShowLinked(*this, pumpControls, true, "pumpControls");
  PointCamera(camFollwPart, "camFollwPart");
  BriefMission(*this, "Press button to operate filling machinary");
}

}  // namespace bw::game
