#pragma once
// On a carried part. It removes a placing marker ("Position") that enters its trigger volume.
// In level 3 a part that hits the destroyer zone ("Destroyer") is taken from whatever carries
// it (the hook, the drag) and comes back at the pose it started the level in, so every part
// stays reachable; in other levels the destroyer does nothing.
#include "platform/core/engine.h"

namespace bw::game {

class PickObjects : public Component {
  BW_CLASS(PickObjects)
 public:
  void Start() override;
  void OnCollisionEnter(const physics::Collision& collision) override;
  void OnTriggerEnter(physics::Collider& other) override;

 private:
  void Destroyer();
  // The pose the part started the level in, and what it was then.
  Ref<Object> startParent_;
  bool hadParent_ = false;
  glm::vec3 startPosition_{0.0f}, startScale_{1.0f};
  glm::quat startRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::string startTag_;
  bool started_ = false;
};

}  // namespace bw::game
