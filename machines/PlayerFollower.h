#pragma once
// A walking figure that approaches a target: within `followRange` it turns towards the target
// and walks at it; within 3 m it has arrived, stands idle and never walks again. Moves by its
// character-movement component in the physics step. Details: docs/travel-legs.md.
#include "platform/anim/anim.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bw::game {

class PlayerFollower : public Component {
  BW_CLASS(PlayerFollower)
 public:
  Ref<physics::CharacterController> controller;  ///< its own, fetched at start
  glm::vec3 moveDirection{0.0f};                 ///< world units per second
  /// Walking speed factor: the walk is 10 × this, in m/s (0.15 walks at 1.5 m/s).
  float maxForwardSpeed = 6.0f;
  float gravity = 20.0f;     ///< m/s², taken off the vertical motion each step
  anim::AnimationClip Idle;  ///< standing
  anim::AnimationClip Walk;  ///< walking
  Ref<Object> targetPlayer;  ///< whom to approach
  int followRange = 20;      ///< metres: farther away the figure does nothing
  bool isNear = false;       ///< arrived; set once, never cleared

  static constexpr float kStopDistance = 3.0f;    ///< the walk ends inside this
  static constexpr float kArriveDistance = 5.0f;  ///< stopped inside this, the figure has arrived
  static constexpr float kTurnRate = 10.0f;       ///< slerp factor per second towards the target

  void Start() override;
  void FixedUpdate() override;

 private:
  void PlayClip(const anim::AnimationClip& clip, anim::WrapMode mode);
  bool warnedNoTarget_ = false;
};

}  // namespace bw::game
