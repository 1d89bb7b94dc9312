#pragma once
// Drivable vehicles and the camera rigs that follow them.
//
//   auto& truck = level.CreateObject("Truck");          // with a BoxCollider for the chassis
//   auto& v = truck.AddComponent<bw::vehicles::Vehicle>();
//   v.wheels = {frontLeft, frontRight, rearLeft, rearRight};  // child objects at the wheel centres
//   v.drivingInput = true;                                  // the player drives it
//
// A Vehicle is a rigid body (it adds a Rigidbody when its object has none) carried by four or
// more ray-cast wheels with springs; it is simulated in the fixed step like every body. Only a
// vehicle whose `drivingInput` is set reads the player's axes "Vertical" (throttle) and
// "Horizontal" (steer) and the Space key (handbrake); SetDriverInput drives it from code.
// A vehicle with no driver stands braked. A vehicle with no driver whose object has a parent
// is carried by it, unsimulated (the loader on the ferry), until it is detached or driven.
//
// Camera rigs move their own object in LateUpdate; put the render Camera on the rig object.
// ActiveCamera picks the one the scene is drawn from. Choices and defaults: docs/physics.md.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/physics/physics.h"

namespace bw {
class World;
}

namespace bw::vehicles {

namespace detail {
struct VehicleImpl;
}

/// A car-like machine on ray-cast wheels. Configured values are read at every fixed step.
class Vehicle : public Component {
  BW_CLASS(Vehicle)
 public:
  enum class Drive { Front, Rear, All };

  Vehicle();
  ~Vehicle() override;

  /// The player's axes drive this vehicle. Default false.
  bool drivingInput = false;
  /// Chassis mass in kg, written into the vehicle's Rigidbody. Default 1500.
  float mass = 1500.0f;
  /// Centre of mass in the object's local space (metres), written into the Rigidbody; kept
  /// low so the vehicle does not tip. Default (0, -0.5, 0).
  glm::vec3 centerOfMass{0.0f, -0.5f, 0.0f};
  /// Wheel objects at the wheel centres (usually children); the first `steeringWheels` steer.
  /// They are spun and steered to show the motion; colliders on them are switched off.
  std::vector<Ref<Object>> wheels;
  /// Wheel centres in the object's local space when no wheel objects are given. With neither,
  /// four wheels are placed at the corners under the chassis colliders.
  std::vector<glm::vec3> wheelPositions;
  int steeringWheels = 2;              ///< the first N wheels steer
  Drive drive = Drive::All;            ///< Front: the steering wheels drive; Rear: the others
  float wheelRadius = 0.4f;            ///< metres
  float engineForce = 6000;            ///< N at full throttle, shared by the driven wheels
  float brakeForce = 9000;             ///< N at full brake, shared by all wheels
  float handbrakeForce = 12000;        ///< N on the wheels that do not steer (Space)
  float rollingResistance = 600;       ///< N slowing a vehicle that coasts
  float maxSpeed = 50;                 ///< km/h: the engine gives nothing beyond it
  float maxSteerAngle = 30;            ///< degrees at standstill; half of it at top speed
  float steerSpeed = 120;              ///< degrees per second the wheels turn towards the input
  float suspensionRestLength = 0.3f;   ///< metres from the wheel's top mount to its centre
  float suspensionStiffness = 30;      ///< spring rate per kg of chassis (1/s²)
  float suspensionDamping = 2.3f;      ///< rebound damping per kg of chassis
  float suspensionCompression = 4.4f;  ///< compression damping per kg of chassis
  float suspensionTravel = 0.25f;      ///< metres the spring may compress
  float frictionSlip = 1.2f;           ///< tyre grip (times the wheel's load)
  float rollInfluence = 0.1f;          ///< share of tyre side force that rolls the chassis

  /// Speed in km/h, never negative (0 when the vehicle is not active).
  float CurrentSpeed() const;
  /// Speed along the vehicle's forward (+Z), km/h: negative when reversing.
  float ForwardSpeed() const;
  /// Drives the vehicle from code, whatever `drivingInput` says, until ClearDriverInput:
  /// throttle and steer in [-1, 1] (steer +1 turns right), brake in [0, 1].
  void SetDriverInput(float throttle, float steer, float brake = 0);
  void ClearDriverInput();
  bool hasDriverInput() const;
  /// Current steering angle in degrees (positive right).
  float steerAngle() const;
  /// Wheels touching the ground after the last step.
  int WheelsOnGround() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroyRequested() override;

 private:
  friend struct detail::VehicleImpl;
  friend class VehicleSystem;
  std::unique_ptr<detail::VehicleImpl> impl_;
};

/// The vehicles of `world` that are enabled on active objects now, in the order they were
/// enabled. Pointers valid this frame only.
std::vector<Vehicle*> EnabledVehicles(World& world);

// ---- cameras ---------------------------------------------------------------------------------

/// A camera rig: something that places its object as the scene's eye.
class CameraRig : public Component {
  BW_CLASS(CameraRig)
 public:
  /// Of the enabled rigs on active objects the highest priority is drawn from; ties go to the
  /// first in scene order. Default 0 (VehicleCamera 1).
  int priority = 0;

  /// What the rig framed at its last LateUpdate: the object it follows (null before the first
  /// placement or without one) and the point it looks at. Something that moves the rig's object
  /// after the rig (a player's orbit) starts from these; the rigs keep their own smoothing
  /// state, so such a move never disturbs their next placement.
  Object* subject() const { return subject_.Get(); }
  glm::vec3 lookPoint() const { return lookPoint_; }

 protected:
  void Framed(Object* subject, glm::vec3 lookPoint) {
    subject_ = subject;
    lookPoint_ = lookPoint;
  }

 private:
  Ref<Object> subject_;
  glm::vec3 lookPoint_{0.0f};
};

/// Follows an anchor from behind and looks at it. On an object that also has a FreeLookCamera
/// it only hands its anchor to it as the orbit target, so one rig serves as both.
class FollowCamera : public CameraRig {
  BW_CLASS(FollowCamera)
 public:
  Ref<Object> anchor;
  glm::vec3 offset{0.0f, 4.0f, -8.0f};  ///< metres, in the anchor's heading (behind and above)
  bool followHeading = true;            ///< false: the offset is in world axes
  float smoothTime = 0.3f;              ///< seconds to catch up; 0 snaps
  float lookHeight = 1.0f;              ///< metres above the anchor's origin to look at

  /// Points the camera at a new anchor (it glides there over `smoothTime`).
  void SetAnchor(Object* newAnchor);
  void LateUpdate() override;

 private:
  glm::vec3 velocity_{0.0f};
  glm::vec3 position_{0.0f};  // where the follow put the object: the smoothing starts here
  bool placed_ = false;
};

/// Follows a vehicle from behind, turning with it lazily.
class VehicleCamera : public CameraRig {
  BW_CLASS(VehicleCamera)
 public:
  VehicleCamera() { priority = 1; }
  Ref<Object> target;            ///< the vehicle's object
  float distance = 8.0f;         ///< metres behind
  float height = 3.0f;           ///< metres above
  float rotationDamping = 3.0f;  ///< how fast the heading follows (per second)
  float heightDamping = 2.0f;
  float lookHeight = 1.0f;

  void SetTarget(Object* vehicle);
  /// The target's Vehicle, or null.
  Vehicle* targetVehicle() const;
  void LateUpdate() override;

 private:
  float yaw_ = 0, height_ = 0;
  bool placed_ = false;
};

/// Orbits a target at `yaw`/`pitch` and `distance`; a wall between the target and the camera
/// pulls the camera in, but never closer than `closestDistance`.
class FreeLookCamera : public CameraRig {
  BW_CLASS(FreeLookCamera)
 public:
  Ref<Object> target;
  float yaw = 0.0f;          ///< degrees: 0 looks along +Z, 90 along +X
  float pitch = 20.0f;       ///< degrees downwards
  float distance = 10.0f;    ///< metres from the pivot
  float pivotHeight = 1.5f;  ///< metres above the target's origin
  float followSpeed = 5.0f;  ///< how fast the pivot follows the target (per second); 0 snaps
  /// Wall clip: the closest the camera is pulled in front of a wall (metres).
  float closestDistance = 0.5f;
  int clipMask = physics::kDefaultRaycastLayers;

  void SetTarget(Object* newTarget);
  void LateUpdate() override;

 private:
  glm::vec3 pivot_{0.0f};
  bool placed_ = false;
};

/// The camera object the scene is drawn from: the object of the highest-priority enabled rig
/// on an active object (the first in scene order on ties), or the first object under it that
/// holds a render Camera when the rig object holds none. Null without a rig.
Object* ActiveCamera(World& world);

}  // namespace bw::vehicles

namespace bw::reflect {
/// A drive layout by name in scene files ("Front", "Rear", "All").
template <>
struct FieldTraits<bw::vehicles::Vehicle::Drive> {
  static std::string Name() { return "drive"; }
  static std::optional<std::string> Assign(bw::vehicles::Vehicle::Drive& f, const Value& v, const Resolver&);
  static void Copy(const bw::vehicles::Vehicle::Drive& a, bw::vehicles::Vehicle::Drive& b, const Remap&) {
    b = a;
  }
};
}  // namespace bw::reflect
