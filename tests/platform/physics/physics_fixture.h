#pragma once
// A World stepped one fixed step per frame, with helpers to build bodies and record contacts.
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/world_fixture.h"

namespace bw::test {

/// Records every contact callback of its object as "label:Event(other)@step".
class ContactLog : public Component {
  BW_CLASS(ContactLog)
 public:
  std::vector<std::string>* out = nullptr;
  std::string label = "?";
  std::function<void(ContactLog&, const std::string& event, Object& other)> onEvent;

  void Add(const std::string& event, Object& other) {
    if (out)
      out->push_back(label + ":" + event + "(" + other.name() + ")@" +
                     std::to_string(physics::PhysicsWorld::Of(GetWorld()).stepCount()));
    if (onEvent) onEvent(*this, event, other);
  }
  void OnTriggerEnter(physics::Collider& c) override { Add("TriggerEnter", c.GetObject()); }
  void OnTriggerStay(physics::Collider& c) override { Add("TriggerStay", c.GetObject()); }
  void OnTriggerExit(physics::Collider& c) override { Add("TriggerExit", c.GetObject()); }
  void OnCollisionEnter(const physics::Collision& c) override { Add("CollisionEnter", c.GetObject()); }
  void OnCollisionStay(const physics::Collision& c) override { Add("CollisionStay", c.GetObject()); }
  void OnCollisionExit(const physics::Collision& c) override { Add("CollisionExit", c.GetObject()); }
  void OnParticleCollision(Object& other) override { Add("Particle", other); }
};
inline void ContactLog::Describe(reflect::ClassBuilder<ContactLog>&) {}

class PhysicsTest : public WorldTest {
 public:
  enum class Body { None, Kinematic, Dynamic };

 protected:
  physics::PhysicsWorld& Physics() { return physics::PhysicsWorld::Of(world); }
  uint64_t StepCount() { return Physics().stepCount(); }

  /// Runs frames of exactly one fixed step each until `n` more steps have run.
  void Steps(int n) {
    const uint64_t end = StepCount() + static_cast<uint64_t>(n);
    while (StepCount() < end) world.Step(World::kFixedDelta);
  }

  /// An object with a box collider of `size` at `pos`, optionally with a body.
  Object& Box(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f),
              Body body = Body::None, bool trigger = false, Object* parent = nullptr) {
    Object& o = world.CreateObject(name, parent);
    o.SetPosition(pos);
    auto& box = o.AddComponent<physics::BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    if (body != Body::None) {
      auto& rb = o.AddComponent<physics::Rigidbody>();
      rb.isKinematic = body == Body::Kinematic;
    }
    return o;
  }

  ContactLog& Log(Object& o, const std::string& label) {
    auto& log = o.AddComponent<ContactLog>();
    log.out = &trace;
    log.label = label;
    return log;
  }
};

}  // namespace bw::test
