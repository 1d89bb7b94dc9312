/*
 * Runs the pump from a folded boom to a completed level as a chain of timed steps. StartFilling
 * starts the unfolding, where each finished tween calls Unfold for the next segment until BoomOut
 * shows the controls and the pour and schedules the detector. boom_ records the progress and keeps
 * the chain from starting twice. The pointer handlers merely set flags that Update turns into
 * rotation of the base. The level 9 introduction is a separate chain that leaves boom_ alone.
 */
#include "machines/PumpFiller.h"

#include "flow/Preferences.h"
#include "machines/MachineSteps.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

void PumpFiller::Describe(reflect::ClassBuilder<PumpFiller>& c) {
  c.Field("controls", &PumpFiller::controls)
      .Field("controlsParent", &PumpFiller::controlsParent)
      .Field("basePart", &PumpFiller::basePart)
      .Field("part6", &PumpFiller::part6)
      .Field("part5", &PumpFiller::part5)
      .Field("part4", &PumpFiller::part4)
      .Field("part3", &PumpFiller::part3)
      .Field("part2", &PumpFiller::part2)
      .Field("fillingParticles", &PumpFiller::fillingParticles)
      .Field("rotateSpeed", &PumpFiller::rotateSpeed)
      .Field("moveLeft", &PumpFiller::moveLeft)
      .Field("moveRigh", &PumpFiller::moveRigh)
      .Field("collectionDetector", &PumpFiller::collectionDetector)
      .Field("count", &PumpFiller::count)
      .Handler("StartFilling", &PumpFiller::StartFilling)
      .Handler("DownPointerLeft", &PumpFiller::DownPointerLeft)
      .Handler("UpPointerLeft", &PumpFiller::UpPointerLeft)
      .Handler("DownPointerRight", &PumpFiller::DownPointerRight)
      .Handler("UpPointerRight", &PumpFiller::UpPointerRight)
      .Handler("MissionDone", &PumpFiller::MissionDone)
      .Handler("Blinking", &PumpFiller::Blinking)
      .Handler("ForLevel9", &PumpFiller::ForLevel9)
      .Handler("CommingUp", &PumpFiller::CommingUp);
}
BW_REGISTER(PumpFiller)

void PumpFiller::Start() {
  // Invoke finds its step by name, so the strings here and below must match the handler names in
  // Describe.
  if (Preferences::Instance().Level() == 9) Invoke("Blinking", kIntroSec);
}

void PumpFiller::Blinking() {
  BlinkScreen(*this);
  Invoke("ForLevel9", kBlinkSec);
}

// Each part is optional: without a camera or a boom tip the panel and the briefing still appear.
void PumpFiller::ForLevel9() {
  ShowLinked(*this, controlsParent, true, "controlsParent");
  if (auto* camera = FindObjectOfType<vehicles::FollowCamera>()) {
    if (Object* tip = LinkedOrSkip(*this, part2, "part2")) camera->SetAnchor(tip);
  } else {
    log::Line("PumpFiller: no follow camera in the scene to point at the boom");
  }
  BriefMission(*this, "Press button to operate filling machinary");
}

// Does not look at boom_, so a held flag turns the base in whatever state the boom is. At 10
// degrees per second a full turn takes 36 s.
void PumpFiller::Update() {
  Object* base = basePart.Get();
  if (!base) return;
  // The right button wins while both are held; the base turns without limit.
  if (moveRigh)
    base->Rotate({0.0f, -rotateSpeed * Time::deltaTime(), 0.0f});
  else if (moveLeft)
    base->Rotate({0.0f, rotateSpeed * Time::deltaTime(), 0.0f});
}

void PumpFiller::DownPointerLeft() { moveLeft = true; }
void PumpFiller::UpPointerLeft() { moveLeft = false; }
void PumpFiller::DownPointerRight() { moveRigh = true; }
void PumpFiller::UpPointerRight() { moveRigh = false; }

void PumpFiller::StartFilling(Object* button) {
  if (boom_ != Boom::Folded) {
    log::Line("PumpFiller on '" + GetObject().Path() + "': StartFilling ignored: the boom is " +
              (boom_ == Boom::Unfolding ? "unfolding" : "out and pouring"));
    return;
  }
  // Set before the first tween starts, so a second click during the 25 s of unfolding is turned
  // away by the check above.
  boom_ = Boom::Unfolding;
  if (button)
    button->SetActive(false);
  else
    log::Line("PumpFiller on '" + GetObject().Path() + "': StartFilling was given no button to hide");
  Unfold(0);
}

// Segments 0 to 4 each start one tween whose completion calls Unfold with the next index; index 5
// equals the table's size and ends the chain in BoomOut.
void PumpFiller::Unfold(size_t segment) {
  if (segment == kUnfolded.size()) {
    BoomOut();
    return;
  }
  // The order must match kUnfolded and names, since one index reads all three: segment 3 is part3,
  // turned to 126 degrees about Z.
  const Ref<Object>* parts[] = {&part6, &part5, &part4, &part3, &part2};
  const char* names[] = {"part6", "part5", "part4", "part3", "part2"};
  // The tween may finish after the pump is gone; the reference then yields null and the chain
  // stops instead of calling into a dead object.
  Ref<PumpFiller> self = this;
  auto next = [self, segment] {
    if (PumpFiller* pump = self.Get()) pump->Unfold(segment + 1);
  };
  if (Object* part = LinkedOrSkip(*this, *parts[segment], names[segment]))
    tween::DOLocalRotate(*part, kUnfolded[segment], kSegmentSec).OnComplete(next);
  else
    tween::To([] { return 0.0f; }, [](float) {}, 1.0f, kSegmentSec, this)
        .OnComplete(next);  // keeps the timing
}

void PumpFiller::BoomOut() {
  boom_ = Boom::Pouring;
  log::Line("Start Now");
  ShowLinked(*this, controls, true, "controls");
  ShowLinked(*this, fillingParticles, true, "fillingParticles");
  Invoke("CommingUp", kArmSec);
}

// Runs 2 s after BoomOut. A missing detector or collider leaves the pour running with no volume
// switched on.
void PumpFiller::CommingUp() {
  Object* detector = LinkedOrSkip(*this, collectionDetector, "collectionDetector");
  if (!detector) return;
  if (auto* box = detector->GetComponent<physics::BoxCollider>())
    box->SetEnabled(true);
  else
    log::Line("PumpFiller: collectionDetector '" + detector->name() + "' has no BoxCollider to switch on");
}

void PumpFiller::MissionDone() {
  // count is also a scene field, so a scene that starts it at 1 completes the level after two
  // reports.
  count += 1;
  if (count < kReportsToComplete) return;
  if (GameManager* game = FindObjectOfType<GameManager>())
    game->LevelComplete();
  else
    log::Line("PumpFiller: no GameManager in the scene to report the filling to");
}

}  // namespace bw::game
