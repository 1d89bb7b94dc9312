// Scene event bindings: trigger and delay bindings.
#include "platform/scenes/bindings.h"

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::scenes {

// ---- TriggerBinding -------------------------------------------------------------------------

void TriggerBinding::Describe(reflect::ClassBuilder<TriggerBinding>& c) {
  c.Field("bodyTag", &TriggerBinding::bodyTag)
      .Field("bodyName", &TriggerBinding::bodyName)
      .Field("once", &TriggerBinding::once)
      .Field("calls", &TriggerBinding::calls);
}
BW_REGISTER(TriggerBinding)

// A collider is a component: the body that entered is the collider's object.
void TriggerBinding::OnTriggerEnter(physics::Collider& other) { BodyEntered(other.GetObject()); }

void TriggerBinding::BodyEntered(Object& body) {
  if (once && fired_) return;
  // An empty filter is skipped, so an unset bodyName cannot match a nameless object; with both
  // set, either match is enough.
  const bool matches =
      (!bodyTag.empty() && body.CompareTag(bodyTag)) || (!bodyName.empty() && body.name() == bodyName);
  if (!matches) return;
  // Set only on a match, so other bodies do not use up `once`, and before the calls, so a handler
  // that leads back here finds it spent.
  fired_ = true;
  InvokeAll(calls, GetObject());
}

void TriggerBinding::CheckLoaded(const World& world, std::vector<Problem>& problems) const {
  // The empty field name puts the problem on the whole component, as neither field alone is at
  // fault.
  if (bodyTag.empty() && bodyName.empty())
    problems.push_back({"", "a TriggerBinding needs a bodyTag or a bodyName, or it never fires"});
  if (!bodyTag.empty() && !world.IsTagDeclared(bodyTag))
    problems.push_back({"bodyTag", "unknown tag \"" + bodyTag + "\" (declare it in tags.json)"});
  if (calls.empty()) problems.push_back({"calls", "a TriggerBinding needs at least one call"});
}

// ---- DelayBinding ---------------------------------------------------------------------------

void DelayBinding::Describe(reflect::ClassBuilder<DelayBinding>& c) {
  c.Field("delay", &DelayBinding::delay)
      .Field("once", &DelayBinding::once)
      .Field("calls", &DelayBinding::calls);
}
BW_REGISTER(DelayBinding)

void DelayBinding::OnEnable() {
  // fired_ is set only after the wait, so an interrupted wait does not count: with delay 3,
  // disabling after 2 seconds and enabling again waits the full 3.
  if (once && fired_) return;
  pending_ = StartCoroutine(CallLater());
}

void DelayBinding::OnDisable() {
  if (pending_) StopCoroutine(pending_);
  pending_ = {};
}

Routine DelayBinding::CallLater() {
  co_await WaitForSeconds(delay);
  // Cleared before the calls because a handler may disable this component, and OnDisable would
  // then stop the very routine that is running.
  pending_ = {};
  fired_ = true;
  InvokeAll(calls, GetObject());
}

void DelayBinding::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  if (delay < 0) problems.push_back({"delay", "a delay cannot be negative"});
  if (calls.empty()) problems.push_back({"calls", "a DelayBinding needs at least one call"});
}

}  // namespace bw::scenes
