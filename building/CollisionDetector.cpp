/*
 * Raises a fill surface while it stays inside a trigger volume. The stay callback records the
 * surface and its collider, and Update does the moving, so contact and motion are decoupled. The
 * two references and moveUp are set together and dropped together through Clear.
 */
#include "building/CollisionDetector.h"

#include <algorithm>

#include "building/RisingFill.h"
#include "flow/Preferences.h"
#include "platform/time/time.h"

namespace bw::game {

void CollisionDetector::Describe(reflect::ClassBuilder<CollisionDetector>& c) {
  c.Field("moveUp", &CollisionDetector::moveUp).Field("upCommingObject", &CollisionDetector::upCommingObject);
}
BW_REGISTER(CollisionDetector)

void CollisionDetector::OnTriggerStay(physics::Collider& other) {
  // Surfaces are recognised by object name alone; other colliders leave the state untouched.
  if (other.GetObject().name() != kFillSurfaceName) return;
  upCommingObject = &other.GetObject();
  surfaceCollider_ = &other;
  moveUp = true;
}

void CollisionDetector::OnTriggerExit(physics::Collider& other) {
  if (other.GetObject().name() == kFillSurfaceName) Clear();
}

void CollisionDetector::Clear() {
  moveUp = false;
  upCommingObject = nullptr;
  surfaceCollider_ = nullptr;
}

void CollisionDetector::Update() {
  if (!moveUp) return;
  // No exit comes when the surface's collider is removed or switched off: the surface has
  // left the volume as far as the push is concerned.
  if (physics::IsGone(upCommingObject) || physics::IsGone(surfaceCollider_)) {
    Clear();
    return;
  }
  // An empty result means the level has no fill, so the recorded surface is kept but not moved.
  const auto rise = FillRiseFor(Preferences::Instance().Level());
  if (!rise) return;
  Object& surface = *upCommingObject.Get();
  const float y = surface.localPosition().y;
  if (y < kPushFromY || y >= rise->fullY) return;
  surface.Translate(surface.up() * (kPushSpeed * Time::deltaTime()), false);
  // The step may overshoot, so height is capped afterwards: with fullY 9, an upright unscaled
  // surface at 8.9 and a 0.02 s frame reach 9.1, then 9.
  glm::vec3 local = surface.localPosition();
  local.y = std::min(local.y, rise->fullY);
  surface.SetLocalPosition(local);
}

}  // namespace bw::game
