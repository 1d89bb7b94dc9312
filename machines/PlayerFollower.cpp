/*
 * Moves a walking figure up to its target and settles it there for good. Start caches the
 * character controller and registers the named clips, then FixedUpdate measures the distance on
 * each physics step and either walks or settles. moveDirection carries the velocity from one step
 * to the next, and isNear is the latch that closes the walking branch.
 */
#include "machines/PlayerFollower.h"

#include "platform/core/math.h"
#include "platform/core/text.h"
#include "platform/log/log.h"

namespace bw::game {

void PlayerFollower::Describe(reflect::ClassBuilder<PlayerFollower>& c) {
  c.Field("moveDirection", &PlayerFollower::moveDirection)
      .Field("maxForwardSpeed", &PlayerFollower::maxForwardSpeed)
      .Field("gravity", &PlayerFollower::gravity)
      .Field("Idle", &PlayerFollower::Idle)
      .Field("Walk", &PlayerFollower::Walk)
      .Field("targetPlayer", &PlayerFollower::targetPlayer)
      .Field("followRange", &PlayerFollower::followRange)
      .Field("isNear", &PlayerFollower::isNear);
}
BW_REGISTER(PlayerFollower)

void PlayerFollower::PlayClip(const anim::AnimationClip& clip, anim::WrapMode mode) {
  auto* player = GetComponent<anim::Animation>();
  if (!player || clip.name.empty()) return;  // a figure without clips walks without them
  player->clip = clip.name;
  player->wrapMode = mode;
  player->Play(clip.name);
}

void PlayerFollower::Start() {
  controller = GetComponent<physics::CharacterController>();
  if (!controller)
    log::Line("PlayerFollower on '" + GetObject().Path() + "': no CharacterController; it cannot walk");
  if (auto* player = GetComponent<anim::Animation>()) {
    for (const anim::AnimationClip* c : {&Idle, &Walk})
      if (!c->name.empty()) player->AddClip(*c);
  }
  PlayClip(Idle, anim::WrapMode::Loop);
}

void PlayerFollower::FixedUpdate() {
  Object* target = targetPlayer.Get();
  if (!target) {
    // The flag is not reset, so a target lost again later goes unreported.
    if (!warnedNoTarget_)
      log::Line("PlayerFollower on '" + GetObject().Path() + "': targetPlayer is not set");
    warnedNoTarget_ = true;
    return;
  }
  Object& self = GetObject();
  const float dt = GetWorld().deltaTime();
  const float d = math::Distance(self.position(), target->position());
  log::Line("Distance: " + text::Str(d));

  // The first branch wins between 3 and 5: at 4 an unarrived figure still walks, at 3 it falls
  // through and sets isNear. After that a distance of 4 replays Idle and 6 does nothing.
  if (d <= static_cast<float>(followRange) && d > kStopDistance && !isNear) {
    glm::vec3 toward = target->position() - self.position();
    toward.y = 0.0f;
    // A target straight above or below leaves a zero vector, which has no heading to look along.
    if (glm::dot(toward, toward) > 0.0f)
      self.SetRotation(math::Slerp(self.rotation(), math::LookRotation(toward), kTurnRate * dt));
    log::Line("InSide Outer IF");
    physics::CharacterController* mover = controller.Get();
    if (mover && mover->isGrounded()) {
      log::Line("Inside Inner IF");
      // Set on the ground only, which also discards the fall speed built up so far; in the air the
      // last velocity carries on.
      moveDirection = self.TransformDirection({0.0f, 0.0f, 10.0f}) * maxForwardSpeed;
    }
    moveDirection.y -= gravity * dt;
    if (mover) mover->Move(moveDirection * dt);
    PlayClip(Walk, anim::WrapMode::Once);
  } else if (d <= kArriveDistance) {
    isNear = true;
    PlayClip(Idle, anim::WrapMode::Once);
  }
}

}  // namespace bw::game
