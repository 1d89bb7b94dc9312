#include "machines/CranController.h"

#include <algorithm>
#include <cmath>

#include "flow/Preferences.h"
#include "machines/Hook.h"
#include "platform/log/log.h"
#include "platform/ui/events.h"
#include "platform/ui/widgets.h"

namespace bw::game {

void CranController::Describe(reflect::ClassBuilder<CranController>& c) {
  c.Field("rotatPart", &CranController::rotatPart)
      .Field("scrollPart", &CranController::scrollPart)
      .Field("minRotatePart", &CranController::minRotatePart)
      .Field("maxRotatePart", &CranController::maxRotatePart)
      .Field("controls", &CranController::controls)
      .Field("rope", &CranController::rope)
      .Field("hook", &CranController::hook)
      .Field("hookPosition", &CranController::hookPosition)
      .Field("base1", &CranController::base1)
      .Field("basePoint", &CranController::basePoint)
      .Field("downButton", &CranController::downButton)
      .Field("upButton", &CranController::upButton)
      .Handler("DownPointerDown", &CranController::DownPointerDown)
      .Handler("DownPointerUp", &CranController::DownPointerUp)
      .Handler("UpPointerDown", &CranController::UpPointerDown)
      .Handler("UpPointerUp", &CranController::UpPointerUp);
}
BW_REGISTER(CranController)

void CranController::Start() {
  // A missing link is said once here; the step then leaves out what it would have moved,
  // rather than failing (and logging) in every physics step.
  const std::pair<const char*, const Ref<Object>*> links[] = {
      {"rotatPart", &rotatPart}, {"scrollPart", &scrollPart},     {"rope", &rope},
      {"hook", &hook},           {"hookPosition", &hookPosition}, {"base1", &base1},
      {"basePoint", &basePoint}, {"controls", &controls}};
  for (const auto& [name, link] : links)
    if (!link->Get()) log::Line("CranController on '" + GetObject().Path() + "': " + name + " is not set");

  // In level 4 the truck's hand-off shows the panel when the crane's task begins.
  if (Preferences::Instance().Level() != 4)
    if (Object* panel = controls.Get()) panel->SetActive(true);
}

void CranController::FixedUpdate() {
  ReleaseLostHolds();
  if (stop) {
    // The step clock counts single-precision steps of 0.02 s, a hair short of the decimal
    // 0.7: a tenth of a millisecond of slack keeps 0.7 s at 35 steps.
    if (!pauseEnd_ || GetWorld().timeDouble() < *pauseEnd_ - 1e-4) return;
    stop = false;
    pauseEnd_.reset();
  } else {
    pauseEnd_.reset();  // someone cleared the pause early: a later stop is not timed by it
  }
  Follow();
  Slew();
  Trolley();  // a trolley at its end stops only itself: slewing and rope still move
  RopeStep();
}

void CranController::OnDisable() {
  // A hidden crane can hear no pointer-up: nothing may stay held for its return.
  downHeld_ = upHeld_ = false;
  lastPressed_ = Hold::None;
  DownUpStat = 0;
}

void CranController::Follow() {
  // Before this step's motions, so the hook trails the rope end by one step.
  if (Object* h = hook.Get())
    if (Object* at = hookPosition.Get()) h->SetPosition(at->position());
  if (Object* b = base1.Get())
    if (Object* at = basePoint.Get()) b->SetPosition(at->position());
}

void CranController::Slew() {
  Object* part = rotatPart.Get();
  if (!part || (StateRotatPart != -1 && StateRotatPart != 1)) return;
  glm::vec3 e = part->localEulerAngles();
  angle = e.y > 180.0f ? e.y - 360.0f : e.y;
  // The limit is tested on the angle before the step, so the jib may pass it by one step.
  if (StateRotatPart == -1 && angle > minRotatePart)
    e.y -= kSlewStepDeg;
  else if (StateRotatPart == 1 && angle < maxRotatePart)
    e.y += kSlewStepDeg;
  else
    return;
  part->SetLocalEulerAngles(e);
}

void CranController::Trolley() {
  Object* part = scrollPart.Get();
  if (!part || (StateScroll != -1 && StateScroll != 1)) return;
  const float z = part->localPosition().z;
  if (StateScroll == -1 && z <= kTrolleyMin) return;
  if (StateScroll == 1 && z >= kTrolleyMax) return;
  const float d = kTrolleySpeed * GetWorld().deltaTime();
  part->Translate(glm::vec3(0.0f, 0.0f, StateScroll == 1 ? d : -d));
}

void CranController::RopeStep() {
  const float before = yAxis;
  if (DownUpStat == 1) {
    if (yAxis <= kRopeMin) return;
    yAxis -= kRopeStep;
  } else if (DownUpStat == -1) {
    if (yAxis >= kRopeMax) return;
    yAxis += kRopeStep;
  } else {
    return;
  }
  SetRopeLength(yAxis);
  // A carried load stops at the ground (its collider is off while it hangs): the step is taken
  // back when it would lower the load into the sand or onto another collider.
  if (DownUpStat == -1 && LoadWouldTouch()) {
    yAxis = before;
    SetRopeLength(yAxis);
  }
}

void CranController::SetRopeLength(float length) {
  if (Object* r = rope.Get()) {
    const glm::vec3 s = r->localScale();
    r->SetLocalScale({s.x, std::fabs(length), s.z});
  }
}

bool CranController::LoadWouldTouch() const {
  const Object* h = hook.Get();
  const Object* at = hookPosition.Get();
  const Hook* carrier = h ? h->GetComponent<Hook>() : nullptr;
  if (!carrier || !at) return false;
  // The hook stands at the rope's end of the last step (Follow): the difference is this step's drop.
  return carrier->LoadBlockedBelow(h->position().y - at->position().y);
}

void CranController::SetHold(Hold which, bool held) {
  (which == Hold::Down ? downHeld_ : upHeld_) = held;
  if (held) lastPressed_ = which;
  if (downHeld_ && upHeld_)
    DownUpStat = lastPressed_ == Hold::Down ? 1 : -1;
  else
    DownUpStat = downHeld_ ? 1 : upHeld_ ? -1 : 0;
}

void CranController::DownPointerDown() { SetHold(Hold::Down, true); }
void CranController::DownPointerUp() { SetHold(Hold::Down, false); }
void CranController::UpPointerDown() { SetHold(Hold::Up, true); }
void CranController::UpPointerUp() { SetHold(Hold::Up, false); }

void CranController::ReleaseLostHolds() {
  // A button that cannot be touched any more can never send its pointer-up.
  auto lost = [](const Ref<Object>& button) {
    Object* b = button.Get();
    if (!b) return false;  // no button configured: only its handlers release it
    if (!b->activeInHierarchy() || b->IsDestroyRequested() || !ui::GroupsAllowInteraction(*b)) return true;
    const ui::EventTrigger* trigger = b->GetComponent<ui::EventTrigger>();
    return trigger && !trigger->enabled();
  };
  if (downHeld_ && lost(downButton)) SetHold(Hold::Down, false);
  if (upHeld_ && lost(upButton)) SetHold(Hold::Up, false);
}

void CranController::PauseFor(float seconds) {
  const double end = GetWorld().timeDouble() + seconds;
  stop = true;
  pauseEnd_ = pauseEnd_ ? std::max(*pauseEnd_, end) : end;
}

}  // namespace bw::game
