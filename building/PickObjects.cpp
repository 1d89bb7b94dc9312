#include "building/PickObjects.h"

#include "building/PlacingBricks.h"
#include "flow/Preferences.h"
#include "machines/Hook.h"
#include "machines/PalletJack.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace bw::game {

void PickObjects::Describe(reflect::ClassBuilder<PickObjects>&) {}
BW_REGISTER(PickObjects)

void PickObjects::Start() {
  Object& part = GetObject();
  startParent_ = part.parent();
  hadParent_ = part.parent() != nullptr;
  startPosition_ = part.localPosition();
  startRotation_ = part.localRotation();
  startScale_ = part.localScale();
  startTag_ = part.tag();
  started_ = true;
}

void PickObjects::OnCollisionEnter(const physics::Collision& collision) {
  if (collision.object && collision.object->name() == "Destroyer") Destroyer();
}

void PickObjects::OnTriggerEnter(physics::Collider& other) {
  Object& o = other.GetObject();
  if (o.name() == "Position") GetWorld().Destroy(&o);
  // A carried part is kinematic (on the hook, in the hand) and a kinematic body reports no
  // collision with a static zone, so the destroyer zone counts as a trigger too.
  if (o.name() == "Destroyer") Destroyer();
}

void PickObjects::Destroyer() {
  if (Preferences::Instance().Level() != 3 || !started_) return;
  Object& part = GetObject();
  log::Line("PickObjects: '" + part.Path() + "' hit the destroyer; back to its start");
  // Whatever carried it lets go, so it can take this part or another one again.
  if (Hook* hook = FindObjectOfType<Hook>(); hook && hook->placingObject.Get() == &part) {
    hook->isPick = false;
    hook->placingObject = nullptr;
  }
  if (PalletJack* jack = FindObjectOfType<PalletJack>()) jack->Drop(part);
  if (PlacingBricks* drag = FindObjectOfType<PlacingBricks>()) drag->LetGo(&part);
  tween::Kill(part);
  Object* seat = startParent_.Get();
  part.SetParent(seat ? seat : nullptr);
  if (seat || !hadParent_) {
    part.SetLocalPosition(startPosition_);
    part.SetLocalRotation(startRotation_);
    part.SetLocalScale(startScale_);
  }
  part.SetTag(startTag_);
  if (auto* box = part.GetComponent<physics::BoxCollider>()) box->SetEnabled(true);
  if (auto* body = part.GetComponent<physics::Rigidbody>(); body && !body->isKinematic) {
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
}

}  // namespace bw::game
