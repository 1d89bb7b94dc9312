#include "machines/ExcavatorControl.h"

#include <cmath>

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "flow/Preferences.h"
#include "machines/Highlight.h"
#include "platform/core/math.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

void ExcavatorControl::Describe(reflect::ClassBuilder<ExcavatorControl>& c) {
  c.Field("body", &ExcavatorControl::body)
      .Field("lBow", &ExcavatorControl::lBow)
      .Field("arm", &ExcavatorControl::arm)
      .Field("hand", &ExcavatorControl::hand)
      .Field("minBody", &ExcavatorControl::minBody)
      .Field("maxBody", &ExcavatorControl::maxBody)
      .Field("minLBow", &ExcavatorControl::minLBow)
      .Field("maxLBow", &ExcavatorControl::maxLBow)
      .Field("minArm", &ExcavatorControl::minArm)
      .Field("maxArm", &ExcavatorControl::maxArm)
      .Field("minHand", &ExcavatorControl::minHand)
      .Field("maxHand", &ExcavatorControl::maxHand)
      .Field("chainRigh", &ExcavatorControl::chainRigh)
      .Field("chainLeft", &ExcavatorControl::chainLeft)
      .Field("moveSpeed", &ExcavatorControl::moveSpeed)
      .Field("operatingControls", &ExcavatorControl::operatingControls)
      .Field("sandInhand", &ExcavatorControl::sandInhand)
      .Field("pickObjectsParent", &ExcavatorControl::pickObjectsParent)
      .Field("sandParticles", &ExcavatorControl::sandParticles)
      .Field("loader", &ExcavatorControl::loader)
      .Field("activeForLoader", &ExcavatorControl::activeForLoader)
      .Field("bucketFull", &ExcavatorControl::bucketFull)
      .Field("pickSound", &ExcavatorControl::pickSound)
      .Field("dumpSound", &ExcavatorControl::dumpSound)
      .Field("audioSource", &ExcavatorControl::audioSource);
}
BW_REGISTER(ExcavatorControl)

namespace {

// Joint angles are kept on a grid of a thousandth of a degree. The engine reads Euler angles
// back with single-precision noise of about 1e-5 degrees; without the grid a bucket stepped
// from 90 to exactly 60 could read 59.99999 and take its pick pose one step early.
float OnGrid(float degrees) { return std::round(degrees * 1000.0f) / 1000.0f; }

void SetActive(const Ref<Object>& target, bool on) {
  if (Object* o = target.Get()) o->SetActive(on);
}

}  // namespace

void ExcavatorControl::Start() {
  // A missing link is said once here; the steps then leave out what they would have moved.
  const std::pair<const char*, const Ref<Object>*> links[] = {{"body", &body},
                                                              {"lBow", &lBow},
                                                              {"arm", &arm},
                                                              {"hand", &hand},
                                                              {"operatingControls", &operatingControls},
                                                              {"sandInhand", &sandInhand},
                                                              {"pickObjectsParent", &pickObjectsParent},
                                                              {"sandParticles", &sandParticles},
                                                              {"loader", &loader},
                                                              {"activeForLoader", &activeForLoader}};
  for (const auto& [name, link] : links)
    if (!link->Get()) log::Line("ExcavatorControl on '" + GetObject().Path() + "': " + name + " is not set");
  // Each track takes its own material copy now, so that its scrolling never shows on other
  // renderers sharing the material.
  for (const auto& [name, chain] : {std::pair{"chainRigh", &chainRigh}, {"chainLeft", &chainLeft}}) {
    if (render::MeshRenderer* r = chain->Get())
      r->material();
    else
      log::Line("ExcavatorControl on '" + GetObject().Path() + "': " + name + " is not set");
  }
  SetActive(operatingControls, true);
  SetActive(bucketFull, false);
}

void ExcavatorControl::Feedback(const Ref<audio::AudioClip>& clip) {
  PlayFeedback(*this, audioSource, clip);
  if (Object* bucket = hand.Get()) Highlight::Flash(*bucket);
}

void ExcavatorControl::Update() {
  const auto* vehicle = GetComponent<vehicles::Vehicle>();
  if (!vehicle || vehicle->CurrentSpeed() < 1.0f) return;
  // The offset grows with the signed speed: no jump when the speed changes, and the tracks run
  // backwards when the machine reverses.
  const float du = vehicle->ForwardSpeed() * GetWorld().deltaTime() * moveSpeed;
  // Wrapped, as the texture repeats every width: an offset that grew without end would lose
  // its fraction, and the tracks would stop scrolling after a long drive.
  for (const Ref<render::MeshRenderer>* chain : {&chainRigh, &chainLeft})
    if (render::MeshRenderer* r = chain->Get()) {
      float& u = r->material().mainTextureOffset.x;
      u = math::Fraction(static_cast<double>(u) + du);
    }
}

void ExcavatorControl::FixedUpdate() {
  if (GetObject().position().y <= kFallY) {
    if (GameManager* game = FindObjectOfType<GameManager>())
      game->GameOver(GameManager::FellReason(GetObject()));  // every step while below; it acts once
    else
      log::Line("ExcavatorControl: fell off the world, but no GameManager is there to end the level");
  }
  CheckZone();
  if (Object* full = bucketFull.Get(); full && full->activeSelf() != picked) full->SetActive(picked);
  Turn(body, 1, kSwingStepDeg, minBody, maxBody, StateBody);
  Turn(lBow, 2, kBoomStepDeg, minLBow, maxLBow, StateLBow);
  Turn(arm, 2, kArmStepDeg, minArm, maxArm, StateArm);
  // `angle` now holds the bucket's angle before its step.
  if (!Turn(hand, 2, kBucketStepDeg, minHand, maxHand, StateHand)) return;
  if (StateHand == -1 && angle < kPoseDeg) {
    pickNow = true;
    dropNow = false;
  } else if (StateHand == 1 && angle > kPoseDeg) {
    pickNow = false;
    dropNow = true;
    DropObject();
  }
}

bool ExcavatorControl::Turn(const Ref<Object>& part, int axis, float stepDeg, float minDeg, float maxDeg,
                            int command) {
  Object* p = part.Get();
  if (!p) return false;
  glm::vec3 e = p->localEulerAngles();
  const float a = OnGrid(e[axis]);
  angle = a > 180.0f ? a - 360.0f : a;
  // The limit is tested on the angle before the step, so a joint may pass it by one step.
  if (command == -1 && angle > minDeg)
    e[axis] = a - stepDeg;
  else if (command == 1 && angle < maxDeg)
    e[axis] = a + stepDeg;
  else
    return false;
  p->SetLocalEulerAngles(e);
  return true;
}

void ExcavatorControl::CheckZone() {
  // A zone switched off or removed while the bucket is inside sends no exit: without this the
  // bucket would stay "in" it and could dump into a zone that is not there.
  if (!sandParent.Get() && !throwNow) return;
  if (physics::IsGone(sandParent) || physics::IsGone(zoneCollider_)) {
    throwNow = false;
    sandParent = nullptr;
    zoneCollider_ = nullptr;
  }
}

void ExcavatorControl::OnTriggerStay(physics::Collider& other) {
  Object& o = other.GetObject();
  if (o.name() == "Thrower") {
    throwNow = true;
    sandParent = &o;
    zoneCollider_ = &other;
  }
  if (!pickNow) return;
  // Only sand fills the bucket: a heap tagged "PickAble" without a body of its own. The
  // loader's zone, any other trigger, and a solid load (taken by the collision rule) do not.
  if (!o.CompareTag("PickAble") || picked || other.attachedRigidbody()) return;
  downValue -= kScoopDepth;
  if (Preferences::Instance().Level() == 2) {
    PickSand(o);
    tween::DOLocalMoveY(o, downValue, kPileSinkSec);
  }
  picked = true;
  Feedback(pickSound);
  log::Line("Excavator: scooped sand from '" + o.name() + "'");
}

void ExcavatorControl::OnTriggerExit(physics::Collider& other) {
  if (other.GetObject().name() != "Thrower") return;
  throwNow = false;
  sandParent = nullptr;
  zoneCollider_ = nullptr;
}

void ExcavatorControl::OnCollisionEnter(const physics::Collision& collision) {
  Object* load = collision.object.Get();
  if (!pickNow || picked || !load || !load->CompareTag("PickAble")) return;
  Object* holder = pickObjectsParent.Get();
  if (!holder) return;  // said at start
  // The body is switched off, not removed, so that the dump can give it back as it was.
  loadBody_ = load->GetComponent<physics::Rigidbody>();
  if (physics::Rigidbody* b = loadBody_.Get()) b->SetEnabled(false);
  pickObject = load;
  if (auto* box = load->GetComponent<physics::BoxCollider>()) box->SetEnabled(false);
  load->SetParent(holder);
  load->SetPosition(holder->position());
  picked = true;
  holdsLoad_ = true;
  Feedback(pickSound);
  log::Line("Excavator: took '" + load->name() + "' in the bucket");
}

void ExcavatorControl::PickSand(Object&) {
  SetActive(sandInhand, true);
  ShowSandFall();
}

void ExcavatorControl::ShowSandFall() {
  if (!sandParticles.Get()) return;
  sandParticles->SetActive(true);
  // One 2-second effect at a time: a dump soon after a pick gets its full 2 seconds.
  if (sandFall_) StopCoroutine(sandFall_);
  sandFall_ = StartCoroutine(SandFall());
}

Routine ExcavatorControl::SandFall() {
  co_await WaitForSeconds(kSandFallSec);
  SetActive(sandParticles, false);
  sandFall_ = {};
}

void ExcavatorControl::ReleaseLoad() {
  holdsLoad_ = false;
  Object* load = pickObject.Get();
  if (!load) return;  // destroyed meanwhile: nothing to let go
  load->SetParent(nullptr);
  if (auto* box = load->GetComponent<physics::BoxCollider>()) box->SetEnabled(true);
  if (physics::Rigidbody* b = loadBody_.Get()) b->SetEnabled(true);
  loadBody_ = nullptr;
  log::Line("Excavator: let go of '" + load->name() + "'");
}

void ExcavatorControl::DropObject() {
  if (!dropNow) return;
  if (holdsLoad_) {
    // A solid load falls out of the opened bucket wherever it is; it is no sand, so it fills
    // no heap.
    ReleaseLoad();
    picked = false;
    Feedback(dumpSound);
    return;
  }
  if (!throwNow || !picked) return;
  picked = false;
  Feedback(dumpSound);
  if (Preferences::Instance().Level() != 2) return;
  ShowSandFall();
  SetActive(sandInhand, false);

  Object* zone = sandParent.Get();
  if (!zone) return;  // CheckZone cleared throwNow for a zone that is gone
  for (int i = 0; i < kHeaps; ++i) {
    Object* heap = i < zone->childCount() ? zone->GetChild(i) : nullptr;
    if (!heap || heap->IsDestroyRequested()) {
      log::Line("Excavator: the zone '" + zone->Path() + "' has no heap " + std::to_string(i) +
                "; the sand falls on nothing");
      return;
    }
    if (heap->activeSelf()) continue;
    heap->SetActive(true);
    tween::DOScale(*heap, 1.0f, kHeapGrowSec);
    heapsFilled = i + 1;
    log::Line("Excavator: heap " + std::to_string(i + 1) + " of 3 in '" + zone->Path() + "'");
    if (i == kHeaps - 1) {
      if (GameManager* game = FindObjectOfType<GameManager>())
        game->BlinkingScreen();
      else
        log::Line("Excavator: no GameManager for the blinking screen");
      StartCoroutine(SwitchToLoader());
    }
    return;
  }
}

Routine ExcavatorControl::SwitchToLoader() {
  co_await WaitForSeconds(kHandOffSec);
  SetActive(operatingControls, false);
  if (auto* own = GetComponent<vehicles::Vehicle>()) own->drivingInput = false;
  if (Object* next = loader.Get()) {
    if (auto* v = next->GetComponent<vehicles::Vehicle>())
      v->drivingInput = true;
    else
      log::Line("ExcavatorControl: the loader '" + next->Path() + "' has no Vehicle to drive");
    if (auto* camera = FindObjectOfType<vehicles::FollowCamera>())
      camera->SetAnchor(next);
    else
      log::Line("ExcavatorControl: no follow camera to point at the loader");
  }
  SetActive(activeForLoader, true);
  if (MissionAI* mission = FindObjectOfType<MissionAI>()) {
    if (ui::Text* story = mission->txtStory.Get()) story->text = "Drive the Loader to the destination";
    mission->ShowBriefening();
  } else {
    log::Line("ExcavatorControl: no MissionAI in the level for the loader's mission text");
  }
}

}  // namespace bw::game
