// Camera rigs and the choice of the camera the scene is drawn from.
#include <algorithm>
#include <cmath>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"

namespace bw::vehicles {

namespace {
// Rotation about the vertical axis only, taken from the forward vector flattened onto the ground
// plane; a forward of (1, 0, 0) gives 90 degrees. An object pointing almost straight up or down
// has no heading, and the identity is returned.
glm::quat Heading(const Object& o) {
  const glm::vec3 f = o.forward();
  if (f.x * f.x + f.z * f.z < 1e-8f) return glm::quat(1, 0, 0, 0);
  return math::AngleAxis(glm::degrees(std::atan2(f.x, f.z)), {0, 1, 0});
}

// The renderer asks the vehicle layer first (one hook per process).
const bool kHookInstalled = [] {
  // Runs while the program's static objects are initialised; the constant exists only to carry
  // this call.
  render::SetActiveCameraHook(&ActiveCamera);
  return true;
}();
}  // namespace

void CameraRig::Describe(reflect::ClassBuilder<CameraRig>& c) { c.Field("priority", &CameraRig::priority); }

// ---- follow -------------------------------------------------------------------------------------

void FollowCamera::Describe(reflect::ClassBuilder<FollowCamera>& c) {
  c.Inherit<CameraRig>()
      .Field("anchor", &FollowCamera::anchor)
      .Field("offset", &FollowCamera::offset)
      .Field("followHeading", &FollowCamera::followHeading)
      .Field("smoothTime", &FollowCamera::smoothTime)
      .Field("lookHeight", &FollowCamera::lookHeight);
}
BW_REGISTER(FollowCamera)

void FollowCamera::SetAnchor(Object* newAnchor) {
  anchor = newAnchor;
  // Passes the anchor on at once, so an orbit on the same object does not keep the old target
  // until the next LateUpdate.
  if (auto* orbit = GetComponent<FreeLookCamera>()) orbit->SetTarget(newAnchor);
}

void FollowCamera::LateUpdate() {
  Object* a = anchor.Get();
  if (!a) return;
  if (auto* orbit = GetComponent<FreeLookCamera>()) {
    // One rig, two roles: the orbit places the object, following our anchor.
    if (orbit->target.Get() != a) orbit->SetTarget(a);
    return;
  }
  Object& self = GetObject();
  // Only the heading turns the offset, so an anchor that pitches or rolls does not swing the
  // camera. For an anchor facing +x, an offset of (0, 3, -8) becomes (-8, 3, 0).
  const glm::quat frame = followHeading ? Heading(*a) : glm::quat(1, 0, 0, 0);
  const glm::vec3 wanted = a->position() + frame * offset;
  const float dt = GetWorld().deltaTime();
  // The first placement, or a smoothTime of 0 or less, goes straight to the wanted point and
  // clears the velocity, so later smoothing does not start with an old speed.
  glm::vec3 p = wanted;
  // From where the follow last put the object, whatever moved it since (a player's orbit).
  if (placed_ && smoothTime > 0)
    p = math::SmoothDamp(position_, wanted, velocity_, smoothTime, dt);
  else
    velocity_ = glm::vec3(0.0f);
  placed_ = true;
  position_ = p;
  self.SetPosition(p);
  const glm::vec3 lookAt = a->position() + glm::vec3(0, lookHeight, 0);
  Framed(a, lookAt);
  const glm::vec3 look = lookAt - p;
  // With the camera practically on the look point there is no direction to face, so the previous
  // rotation stays.
  if (glm::dot(look, look) > 1e-8f) self.SetRotation(math::LookRotation(look));
}

// ---- vehicle ------------------------------------------------------------------------------------

void VehicleCamera::Describe(reflect::ClassBuilder<VehicleCamera>& c) {
  c.Inherit<CameraRig>()
      .Field("target", &VehicleCamera::target)
      .Field("distance", &VehicleCamera::distance)
      .Field("height", &VehicleCamera::height)
      .Field("rotationDamping", &VehicleCamera::rotationDamping)
      .Field("heightDamping", &VehicleCamera::heightDamping)
      .Field("lookHeight", &VehicleCamera::lookHeight);
}
BW_REGISTER(VehicleCamera)

void VehicleCamera::SetTarget(Object* vehicle) { target = vehicle; }

Vehicle* VehicleCamera::targetVehicle() const {
  Object* t = target.Get();
  return t ? t->GetComponent<Vehicle>() : nullptr;
}

// Keeps a fixed horizontal distance behind the target while yaw and height lag behind it, each
// with its own damping.
void VehicleCamera::LateUpdate() {
  Object* t = target.Get();
  if (!t) return;
  const glm::vec3 f = t->forward();
  // A target pointing almost straight up or down has no usable yaw, so the current one is held
  // instead of jumping.
  const float wantedYaw = f.x * f.x + f.z * f.z < 1e-8f ? yaw_ : glm::degrees(std::atan2(f.x, f.z));
  const float wantedHeight = t->position().y + height;
  const float dt = GetWorld().deltaTime();
  // The first frame takes yaw and height directly; otherwise the camera would sweep in from the
  // fields' initial values.
  if (!placed_) {
    yaw_ = wantedYaw;
    height_ = wantedHeight;
    placed_ = true;
  } else {
    // The fraction closed in a frame is damping times frame time: at damping 3 and 0.02 s that is
    // 0.06, so a 90 degree gap shrinks by 5.4 degrees.
    yaw_ = math::LerpAngle(yaw_, wantedYaw, rotationDamping * dt);
    height_ = math::Lerp(height_, wantedHeight, heightDamping * dt);
  }
  const glm::vec3 back = math::AngleAxis(yaw_, {0, 1, 0}) * glm::vec3(0, 0, -distance);
  glm::vec3 p = t->position() + back;
  // Replaces the target's own height with the damped one, so distance is measured on the ground
  // plane and height does not shorten it.
  p.y = height_;
  Object& self = GetObject();
  self.SetPosition(p);
  Framed(t, t->position() + glm::vec3(0, lookHeight, 0));
  const glm::vec3 look = t->position() + glm::vec3(0, lookHeight, 0) - p;
  if (glm::dot(look, look) > 1e-8f) self.SetRotation(math::LookRotation(look));
}

// ---- free look ----------------------------------------------------------------------------------

void FreeLookCamera::Describe(reflect::ClassBuilder<FreeLookCamera>& c) {
  c.Inherit<CameraRig>()
      .Field("target", &FreeLookCamera::target)
      .Field("yaw", &FreeLookCamera::yaw)
      .Field("pitch", &FreeLookCamera::pitch)
      .Field("distance", &FreeLookCamera::distance)
      .Field("pivotHeight", &FreeLookCamera::pivotHeight)
      .Field("followSpeed", &FreeLookCamera::followSpeed)
      .Field("closestDistance", &FreeLookCamera::closestDistance)
      .Field("clipMask", &FreeLookCamera::clipMask);
}
BW_REGISTER(FreeLookCamera)

void FreeLookCamera::SetTarget(Object* newTarget) { target = newTarget; }

void FreeLookCamera::LateUpdate() {
  Object* t = target.Get();
  if (!t) return;
  const glm::vec3 wanted = t->position() + glm::vec3(0, pivotHeight, 0);
  const float dt = GetWorld().deltaTime();
  // Only the pivot is smoothed; yaw, pitch and distance apply in full in the same frame. A
  // followSpeed of 0 or less locks the pivot to the target.
  if (!placed_ || followSpeed <= 0)
    pivot_ = wanted;
  else
    pivot_ = math::Lerp(pivot_, wanted, followSpeed * dt);
  placed_ = true;
  const glm::quat rot = math::Euler({pitch, yaw, 0});
  // The camera sits behind the pivot along its own view axis, so the pivot stays in the centre of
  // the view at any distance.
  const glm::vec3 back = rot * glm::vec3(0, 0, -1);
  float d = std::max(distance, 0.0f);
  // Wall clip: the first solid thing between the pivot and the camera that is not the target.
  if (d > 0) {
    for (const physics::RayHit& hit :
         physics::PhysicsWorld::Of(GetWorld()).RaycastAll(pivot_, back, d, clipMask, false)) {
      Object* o = hit.object.Get();
      // Parts of the target and the objects it hangs under do not count as walls; without this the
      // target's own colliders would pull the camera in.
      if (o && (o->IsChildOf(*t) || t->IsChildOf(*o))) continue;
      // Stops 0.2 short of the wall but not nearer than closestDistance, and never farther than
      // the requested distance. With distance 6 and closestDistance 1, a hit at 3 gives 2.8 and a
      // hit at 0.5 gives 1.
      d = std::min(d, std::max(closestDistance, hit.distance - 0.2f));
      break;
    }
  }
  Object& self = GetObject();
  Framed(t, pivot_);
  self.SetPositionAndRotation(pivot_ + back * d, rot);
}

// ---- the active camera --------------------------------------------------------------------------

Object* ActiveCamera(World& world) {
  // Picks the enabled rig with the highest priority. The comparison is strict, so among equal
  // priorities the one visited first wins.
  CameraRig* best = nullptr;
  world.VisitActive([&](Object& o) {
    for (CameraRig* rig : o.GetComponents<CameraRig>())
      if (rig->enabled() && !rig->IsDestroyRequested() && (!best || rig->priority > best->priority))
        best = rig;
    return true;
  });
  // Null tells the caller that no rig applies.
  if (!best) return nullptr;
  Object& rigObject = best->GetObject();
  // The rig's own object is preferred when it carries a camera, then the object of a camera below
  // it. With neither, the rig's object is still returned, so its position and rotation can serve
  // as the view.
  if (rigObject.GetComponent<render::Camera>()) return &rigObject;
  if (auto* cam = rigObject.GetComponentInChildren<render::Camera>()) return &cam->GetObject();
  return &rigObject;
}

}  // namespace bw::vehicles
