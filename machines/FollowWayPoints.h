#pragma once
// Moves its object around a closed path of waypoints every frame at `speed`, turning towards
// the waypoint it approaches; a waypoint within 1 m at the start of a frame is passed. Details:
// docs/traffic.md.
#include <glm/vec3.hpp>

#include "platform/core/engine.h"

namespace bw::game {

class WayPoints;

class FollowWayPoints : public Component {
  BW_CLASS(FollowWayPoints)
 public:
  Ref<WayPoints> pathToFollow;  ///< the path
  int currentWayPointID = 0;    ///< the waypoint approached; a start beyond the path wraps
  float speed = 0.0f;           ///< m/s
  float rotationSpeed = 5.0f;   ///< slerp factor per second
  float reachDistance = 1.0f;   ///< metres; fixed, not configurable
  glm::vec3 last_position{0.0f};
  glm::vec3 current_position{0.0f};

  void Start() override;
  void Update() override;

 private:
  bool warned_ = false;
};

}  // namespace bw::game
