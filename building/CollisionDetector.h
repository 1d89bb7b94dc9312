#pragma once
// A detection volume (a trigger box, switched on by the filling pump): while a fill surface
// ("UpComing") is inside it and at least at local height 8, it pushes the surface up at
// 10 m/s, never above the level's full height. The push stops when the surface leaves the
// volume or its collider goes, and acts only in the levels that have a fill.
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace bw::game {

class CollisionDetector : public Component {
  BW_CLASS(CollisionDetector)
 public:
  bool moveUp = false;          ///< a surface is inside the volume
  Ref<Object> upCommingObject;  ///< that surface, or none

  static constexpr float kPushFromY = 8.0f;   ///< the push acts from this local height up
  static constexpr float kPushSpeed = 10.0f;  ///< metres per second along the surface's up axis

  void OnTriggerStay(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;
  void Update() override;

 private:
  void Clear();
  Ref<physics::Collider> surfaceCollider_;  // the surface's collider seen inside the volume
};

}  // namespace bw::game
