#include "machines/FollowWayPoints.h"

#include "machines/WayPoints.h"
#include "platform/core/math.h"
#include "platform/log/log.h"

namespace bw::game {

void FollowWayPoints::Describe(reflect::ClassBuilder<FollowWayPoints>& c) {
  c.Field("pathToFollow", &FollowWayPoints::pathToFollow)
      .Field("currentWayPointID", &FollowWayPoints::currentWayPointID)
      .Field("speed", &FollowWayPoints::speed)
      .Field("rotationSpeed", &FollowWayPoints::rotationSpeed);
}
BW_REGISTER(FollowWayPoints)

void FollowWayPoints::Start() { last_position = GetObject().position(); }

void FollowWayPoints::Update() {
  WayPoints* path = pathToFollow.Get();
  const int count = path ? static_cast<int>(path->paht_objs.size()) : 0;
  if (count == 0) {
    // Nothing to follow: the object stays where it is.
    if (!warned_) log::Line("FollowWayPoints on '" + GetObject().Path() + "': the path has no waypoints");
    warned_ = true;
    return;
  }
  // Wrapped before it is read: a configured start beyond the path (or below 0) picks a waypoint on it.
  currentWayPointID = ((currentWayPointID % count) + count) % count;
  Object* waypoint = path->paht_objs[static_cast<size_t>(currentWayPointID)].Get();
  if (!waypoint) {
    currentWayPointID = (currentWayPointID + 1) % count;  // a removed waypoint is skipped
    return;
  }
  Object& self = GetObject();
  const glm::vec3 w = waypoint->position();
  const float d = math::Distance(self.position(), w);
  self.SetPosition(math::MoveTowards(self.position(), w, speed * GetWorld().deltaTime()));
  const glm::vec3 ahead = w - self.position();
  if (glm::dot(ahead, ahead) > 0.0f)
    self.SetRotation(
        math::Slerp(self.rotation(), math::LookRotation(ahead), rotationSpeed * GetWorld().deltaTime()));
  if (d <= reachDistance) currentWayPointID += 1;
  if (currentWayPointID >= count) currentWayPointID = 0;
}

}  // namespace bw::game
