// Vehicles on Bullet's ray-cast vehicle, driven before each simulation step.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/math.h"
#include "platform/input/actions.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/impl/glm_inline.h"
#include "platform/physics/impl/world_impl.h"
#include "platform/vehicles/vehicles.h"

namespace bw::vehicles {

using physics::Collider;
using physics::Rigidbody;
using physics::detail::AboutX;
using physics::detail::BodyImpl;
using physics::detail::QuatMul;
using physics::detail::ToBt;
using physics::detail::ToGlm;
using physics::detail::WorldImpl;

namespace {
// Bullet's wheel frame, with the axle along -X as its vehicle samples have it, drives towards
// +Z for a positive engine force and turns +Z towards +X for a positive steering value, as
// our vehicles do; the signs live here and nowhere else.
constexpr float kEngineSign = 1.0f;
constexpr float kSteerSign = 1.0f;
constexpr float kGravity = 9.81f;
}  // namespace

namespace detail {

/// Wheel rays: the first solid collider below the mount that the chassis collides with,
/// never the vehicle's own body and never a trigger.
struct WheelRaycaster : btVehicleRaycaster {
  // Set by VehicleSystem::Build together with self and mask, before the ray caster is handed to
  // Bullet.
  WorldImpl* world = nullptr;
  const btCollisionObject* self = nullptr;
  int mask = physics::kAllLayers;

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    // The buffer keeps its capacity from cast to cast, so the wheel rays of every step need no
    // fresh allocation. The next cast on the same thread reuses it, which is why the nearest hit
    // is copied out below.
    static thread_local std::vector<WorldImpl::RawHit> hits;
    world->RayTest(ToGlm(from), ToGlm(to), mask, false, hits, self, false, false);
    // Null tells btRaycastVehicle that the wheel hangs free; it then puts the spring at its rest
    // length.
    if (hits.empty()) return nullptr;
    // The smallest fraction is the hit nearest to the mount; the search does not rely on the hits
    // being sorted.
    const auto best = *std::min_element(hits.begin(), hits.end(),
                                        [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    result.m_distFraction = best.fraction;
    // The fraction runs from 0 at the mount to 1 at the ray's end: 0.5 on a 0.7 m ray lies 0.35 m
    // below the mount.
    result.m_hitPointInWorld = from.lerp(to, best.fraction);
    const float len = glm::length(best.normal);
    // A zero normal cannot be normalised without dividing by zero, so straight up takes its place.
    result.m_hitNormalInWorld = len > 0 ? ToBt(best.normal / len) : btVector3(0, 1, 0);
    // btRaycastVehicle tests this pointer only for null and uses its own fixed body as the ground,
    // so a collider may be returned here. It also means that a wheel treats moving ground as
    // standing still.
    return best.collider;
  }
};

// One wheel as the component sees it. Its index in VehicleImpl::wheels is also its index in
// Bullet's vehicle, because Build fills both from the same list. The visual stays empty for wheels
// made from positions or chassis corners.
struct Wheel {
  Ref<Object> visual;
  glm::quat restRelative{1, 0, 0, 0};  // the visual's rotation in the vehicle's frame at build
  bool steers = false, driven = false;
  float spinDeg = 0;
};

// A vehicle's simulation state. The Bullet objects exist only between Build and Release, while the
// driver input and the steering angle outlive a Release and carry over to the next Build.
struct VehicleImpl {
  explicit VehicleImpl(Vehicle& v) : owner(&v) {}
  ~VehicleImpl() { Release(); }

  Vehicle* owner;
  WorldImpl* world = nullptr;
  // bt keeps a raw pointer to this ray caster, so the ray caster must outlive it.
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> bt;
  // The body bt was built on, not owned. PreStep compares it with the current body to notice that
  // the body was replaced.
  btRigidBody* chassis = nullptr;
  std::vector<Wheel> wheels;
  // The angle the wheels have reached, which trails the steering input at steerSpeed.
  float steerDeg = 0;
  int onGround = 0;
  // Speed from the chassis's travel over the last step: the velocity itself carries the
  // springs' push for the next step and reads a standing vehicle as moving.
  glm::vec3 lastPos{0.0f};
  glm::vec3 travel{0.0f};  // m/s
  // False after a Release, so the first step of a new build reports no travel instead of a jump
  // from an old position.
  bool hasLastPos = false;
  // Set by SetDriverInput. It outranks drivingInput and also keeps a parented vehicle simulated.
  bool overridden = false;
  float throttle = 0, steer = 0, brake = 0;
  // While no wheels can be found PreStep calls Build again at each step; this flag keeps the log
  // to one line.
  bool warnedNoWheels = false;
  Ref<Rigidbody> body;  // the first Rigidbody of its object, looked up again once it is gone

  Rigidbody* Body() {
    Rigidbody* rb = body.Get();
    if (!rb) body = rb = owner->GetComponent<Rigidbody>();
    return rb;
  }

  // The order matters: the action leaves the Bullet world before it is freed, or the world would
  // step a dead pointer, and bt goes before the ray caster it points to. A second call finds bt
  // null and only resets the fields again.
  void Release() {
    if (bt && world) world->bullet().removeAction(bt.get());
    bt.reset();
    raycaster.reset();
    chassis = nullptr;
    onGround = 0;
    hasLastPos = false;
    travel = glm::vec3(0.0f);
  }
};

}  // namespace detail

/// Runs the vehicles of one World around each physics step.
class VehicleSystem : public physics::detail::StepListener {
 public:
  explicit VehicleSystem(World& w) : physics_(physics::PhysicsWorld::Of(w).impl()) {
    physics_.AddListener(this);
  }
  // Vehicles may outlive the system. Releasing them here leaves bt null, so the Release in their
  // own destructors no longer reaches for the physics world.
  ~VehicleSystem() override {
    for (Vehicle* v : vehicles_) v->impl_->Release();
    physics_.RemoveListener(this);
  }
  VehicleSystem(const VehicleSystem&) = delete;
  VehicleSystem& operator=(const VehicleSystem&) = delete;

  // Adding a vehicle twice keeps its first place, so the list stays in the order of enabling.
  void Add(Vehicle& v) {
    if (std::find(vehicles_.begin(), vehicles_.end(), &v) == vehicles_.end()) vehicles_.push_back(&v);
    v.impl_->world = &physics_;
  }
  // Clearing forceKinematic matters for a vehicle disabled while carried: nothing else here would
  // give its body back to the simulation.
  void Remove(Vehicle& v) {
    v.impl_->Release();
    if (Rigidbody* rb = v.GetComponent<Rigidbody>()) WorldImpl::Impl(*rb).forceKinematic = false;
    std::erase(vehicles_, &v);
  }

  const std::vector<Vehicle*>& All() const { return vehicles_; }

  // Mass and centre of mass are copied at each call, so values set directly on the Rigidbody are
  // overwritten by the Vehicle's. The carried state is also decided afresh, so detaching or
  // driving the vehicle ends it without any event.
  void PreSync() override {
    for (Vehicle* v : vehicles_) {
      Rigidbody* rb = v->impl_->Body();
      if (!rb) continue;
      rb->mass = v->mass;
      rb->centerOfMass = v->centerOfMass;
      // A vehicle nobody drives that sits on a parent rides along with it.
      const bool carried = !v->drivingInput && !v->impl_->overridden && v->GetObject().parent() != nullptr;
      WorldImpl::Impl(*rb).forceKinematic = carried;
    }
  }

  // Building waits until a dynamic body exists. A missing, static or kinematic body, as of a
  // carried vehicle, drops the Bullet vehicle, and a later step with a dynamic body builds it
  // again.
  void PreStep(float dt) override {
    for (Vehicle* v : vehicles_) {
      detail::VehicleImpl& impl = *v->impl_;
      Rigidbody* rb = impl.Body();
      BodyImpl* body = rb ? &WorldImpl::Impl(*rb) : nullptr;
      if (!body || !body->body || body->kind != physics::detail::Kind::Dynamic) {
        impl.Release();
        continue;
      }
      // A changed address means the body was recreated, and the old Bullet vehicle would act on
      // the wrong one.
      if (!impl.bt || impl.chassis != body->body.get()) Build(*v, *body);
      // Build leaves bt null when it finds no wheels, hence the second test.
      if (impl.bt) Drive(*v, *body, dt);
    }
  }

  void PostStep() override {
    for (Vehicle* v : vehicles_) {
      detail::VehicleImpl& impl = *v->impl_;
      if (!impl.bt) continue;
      const glm::vec3 p = v->GetObject().position();
      // Distance over time: 0.2 m in a step of 0.02 s would give 10 m/s. Moving the object by hand
      // counts as travel too, for one step.
      impl.travel = impl.hasLastPos ? (p - impl.lastPos) / World::kFixedDelta : glm::vec3(0.0f);
      impl.lastPos = p;
      impl.hasLastPos = true;
      ShowWheels(*v);
    }
  }

  // bt refers to the chassis by raw pointer, so it has to go while the body still exists.
  void BodyLeaving(BodyImpl& b) override {
    for (Vehicle* v : vehicles_)
      if (v->impl_->chassis == b.body.get()) v->impl_->Release();
  }

 private:
  // Makes the Bullet vehicle for a body. Wheel centres come from the first source that yields one:
  // the wheel objects, then wheelPositions, then the corners of the chassis. With none of them it
  // returns with bt null.
  void Build(Vehicle& v, BodyImpl& body) {
    detail::VehicleImpl& impl = *v.impl_;
    impl.Release();
    impl.world = &physics_;
    Object& o = v.GetObject();
    const glm::quat vr = o.rotation();
    const glm::quat inv = glm::inverse(vr);
    const glm::vec3 vp = o.position();

    // Wheel centres in the vehicle's frame (unscaled metres).
    std::vector<glm::vec3> centres;
    impl.wheels.clear();
    // Empty references are skipped and later wheels move up an index, which counts when the first
    // steeringWheels are picked.
    for (const Ref<Object>& ref : v.wheels) {
      Object* w = ref.Get();
      if (!w) continue;
      centres.push_back(inv * (w->position() - vp));
      detail::Wheel wheel;
      wheel.visual = w;
      wheel.restRelative = glm::normalize(inv * w->rotation());
      impl.wheels.push_back(wheel);
    }
    if (centres.empty()) {
      for (glm::vec3 local : v.wheelPositions) {
        // TransformPoint brings in the object's scale, and taking off its position and rotation
        // leaves metres: a local x of 1 on an object scaled by 2 becomes 2.
        centres.push_back(inv * (o.TransformPoint(local) - vp));
        impl.wheels.emplace_back();
      }
    }
    if (centres.empty() && body.hasSolids) {
      // Four corners under the chassis colliders.
      btVector3 mn, mx;
      // With an identity transform the box is measured from the centre of mass, where Bullet has
      // the body's origin. Adding appliedCom below moves it to the object's origin, as the other
      // two sources have it.
      body.body->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
      const glm::vec3 lo = ToGlm(mn) + body.appliedCom, hi = ToGlm(mx) + body.appliedCom;
      const float r = v.wheelRadius;
      // A chassis 2 m wide with wheels of radius 0.4 gets x = 1 - 0.24 = 0.76 either side of its
      // middle. The floor of 0.1 keeps left and right apart on a very narrow one.
      const float x = std::max(0.5f * (hi.x - lo.x) - 0.6f * r, 0.1f), cx = 0.5f * (hi.x + lo.x);
      // The axles sit 1.2 radii in from the ends: a box from z -2 to 2 with radius 0.4 gives 1.52
      // and -1.52.
      const float zf = hi.z - 1.2f * r, zr = lo.z + 1.2f * r;
      // The front pair comes first, so the default of two steering wheels steers the front.
      for (glm::vec3 c : {glm::vec3(cx - x, lo.y, zf), glm::vec3(cx + x, lo.y, zf),
                          glm::vec3(cx - x, lo.y, zr), glm::vec3(cx + x, lo.y, zr)}) {
        centres.push_back(c);
        impl.wheels.emplace_back();
      }
    }
    if (centres.empty()) {
      if (!impl.warnedNoWheels)
        log::Line("Vehicle: '" + o.Path() + "' has no wheels and no chassis collider");
      impl.warnedNoWheels = true;
      return;
    }

    // A negative count steers no wheel, and 6 on a vehicle with four wheels steers all four.
    const int steering = std::clamp(v.steeringWheels, 0, static_cast<int>(centres.size()));
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = v.suspensionStiffness;
    tuning.m_suspensionCompression = v.suspensionCompression;
    tuning.m_suspensionDamping = v.suspensionDamping;
    tuning.m_maxSuspensionTravelCm = v.suspensionTravel * 100.0f;
    tuning.m_frictionSlip = v.frictionSlip;
    // The limit holds for each wheel and is four times the whole weight: 1500 kg gives 1500 * 9.81
    // * 4 = 58860 N.
    tuning.m_maxSuspensionForce = std::max(v.mass, 1.0f) * kGravity * 4.0f;
    impl.raycaster = std::make_unique<detail::WheelRaycaster>();
    impl.raycaster->world = &physics_;
    impl.raycaster->self = body.body.get();
    // The layer of the first solid collider stands for the whole chassis; without one, layer 0 is
    // used.
    const int layer = body.solids.empty() ? 0 : body.solids[0]->layer;
    impl.raycaster->mask = physics_.CollisionMask(layer);
    impl.bt = std::make_unique<btRaycastVehicle>(tuning, body.body.get(), impl.raycaster.get());
    // Axis indices for right, up and forward: X, Y and Z. Drive reads forward from column 2 of the
    // body's basis, so the two must agree.
    impl.bt->setCoordinateSystem(0, 1, 2);
    for (size_t i = 0; i < centres.size(); ++i) {
      const bool steers = static_cast<int>(i) < steering;
      // The mount sits one rest length above the wheel centre, in the body's frame.
      const glm::vec3 mount = centres[i] - body.appliedCom + glm::vec3(0, v.suspensionRestLength, 0);
      // Bullet wants the mount relative to the centre of mass. A wheel centre at y -0.5, a centre
      // of mass at -0.5 and a rest length of 0.3 put it at -0.5 + 0.5 + 0.3 = 0.3. The ray points
      // down and the axle along -X.
      btWheelInfo& w = impl.bt->addWheel(ToBt(mount), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                         v.suspensionRestLength, v.wheelRadius, tuning, steers);
      // btVehicleTuning has no field for this, so it is set on the wheel itself.
      w.m_rollInfluence = v.rollInfluence;
      impl.wheels[i].steers = steers;
      // The comparison covers both other layouts: with Front it is true for wheels that steer,
      // with Rear for those that do not.
      impl.wheels[i].driven = v.drive == Vehicle::Drive::All || (v.drive == Vehicle::Drive::Front) == steers;
    }
    // From here the Bullet world runs the vehicle in its steps. It does not own the action;
    // Release takes it out again.
    physics_.bullet().addAction(impl.bt.get());
    impl.chassis = body.body.get();
  }

  // Turns the driver's wishes into engine force, brake and steering for each wheel. Input set from
  // code wins over the player's axes, and with neither the vehicle stands on full brake.
  void Drive(Vehicle& v, BodyImpl& body, float dt) {
    detail::VehicleImpl& impl = *v.impl_;
    float throttle = 0, steer = 0, brake = 0;
    bool handbrake = false;
    if (impl.overridden) {
      throttle = impl.throttle;
      steer = impl.steer;
      brake = impl.brake;
    } else if (v.drivingInput) {
      throttle = input::GetAxis("Vertical");
      steer = input::GetAxis("Horizontal");
      handbrake = input::GetButton("Handbrake");
    } else {
      brake = 1;  // parked
    }
    // SetDriverInput stores its values as given, so this is where they are brought into range.
    throttle = std::clamp(throttle, -1.0f, 1.0f);
    steer = std::clamp(steer, -1.0f, 1.0f);
    brake = std::clamp(brake, 0.0f, 1.0f);

    const btRigidBody& chassis = *body.body;
    const btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(2);
    // Only the speed along the chassis's own forward counts for the limit and the choice of
    // braking; sideways sliding does not.
    const float along = float(chassis.getLinearVelocity().dot(forward));  // m/s
    const float kmh = std::abs(along) * 3.6f;
    const float maxSpeed = std::max(v.maxSpeed, 1.0f);

    // Less lock at speed keeps a hard turn from rolling the vehicle over.
    const float lock = v.maxSteerAngle * (1.0f - 0.5f * std::clamp(kmh / maxSpeed, 0.0f, 1.0f));
    // With 30 degrees of lock and a top speed of 50 km/h, 25 km/h leaves 22.5 degrees and 50 or
    // more leaves 15. At 120 degrees per second the full 30 take a quarter of a second. A negative
    // steerSpeed counts as 0 and holds the wheels where they are.
    impl.steerDeg = math::MoveTowards(impl.steerDeg, steer * lock, std::max(v.steerSpeed, 0.0f) * dt);

    float engine = 0;
    float braking = brake;
    if (std::abs(throttle) > 1e-3f) {
      // The product is negative when throttle and motion disagree. Full reverse at 2 m/s forward
      // gives -2 and brakes; at 0.3 m/s it gives -0.3, and the engine takes over to reverse.
      if (throttle * along < -0.5f)
        braking = std::max(braking, std::abs(throttle));  // against the motion: brake first
      else if (kmh < maxSpeed || throttle * along < 0)
        engine = throttle * v.engineForce;
    }
    // Any braking cuts the engine. The handbrake is not part of braking, so the engine can still
    // pull against it.
    if (braking > 0) engine = 0;

    const int n = static_cast<int>(impl.wheels.size());
    int driven = 0, rear = 0;
    for (const detail::Wheel& w : impl.wheels) {
      driven += w.driven ? 1 : 0;
      rear += w.steers ? 0 : 1;
    }
    const bool coasting = std::abs(throttle) <= 1e-3f;
    for (int i = 0; i < n; ++i) {
      const detail::Wheel& w = impl.wheels[static_cast<size_t>(i)];
      // The engine force is shared: 6000 N on four driven wheels is 1500 N each. No wheel may be
      // driven, as with Rear when every wheel steers, hence the test before dividing.
      const float e = w.driven && driven > 0 ? engine / static_cast<float>(driven) : 0.0f;
      float force = braking * v.brakeForce / static_cast<float>(n);
      // A parked vehicle has no throttle either, so it gets this on top of its brake.
      if (coasting) force += v.rollingResistance / static_cast<float>(n);
      // Shared by the wheels that do not steer: 12000 N on two of them is 6000 N each. If all
      // wheels steer, the handbrake does nothing.
      if (handbrake && !w.steers && rear > 0) force += v.handbrakeForce / static_cast<float>(rear);
      impl.bt->applyEngineForce(kEngineSign * e, i);
      // Bullet's brake is the most impulse a wheel's rolling friction may give in one step.
      impl.bt->setBrake(force * dt, i);
      impl.bt->setSteeringValue(w.steers ? kSteerSign * glm::radians(impl.steerDeg) : 0.0f, i);
    }
  }

  // Places and turns the visuals after a step and counts the wheels in contact. It needs a built
  // vehicle, which PostStep checks first.
  void ShowWheels(Vehicle& v) {
    detail::VehicleImpl& impl = *v.impl_;
    const Object& o = v.GetObject();
    const glm::quat vr = o.rotation();
    const btRigidBody& chassis = *impl.chassis;
    const float dt = World::kFixedDelta;
    // Two headings serve every wheel: the steered ones' and the others'.
    const glm::quat headings[2] = {vr * math::AngleAxis(0.0f, {0, 1, 0}),
                                   vr * math::AngleAxis(impl.steerDeg, {0, 1, 0})};
    const glm::vec3 aheads[2] = {headings[0] * glm::vec3(0, 0, 1), headings[1] * glm::vec3(0, 0, 1)};
    impl.onGround = 0;
    for (int i = 0; i < impl.bt->getNumWheels(); ++i) {
      btWheelInfo& info = impl.bt->getWheelInfo(i);
      // Count before updating the transform: the update clears the contact flag.
      if (info.m_raycastInfo.m_isInContact) ++impl.onGround;
      // The wheel's centre on its spring as the simulation's wheel transform has it; the wheel's
      // basis is left out (the visual's turn is ours), and the next step recomputes it anyway.
      impl.bt->updateWheelTransformsWS(info, false);
      const btWheelInfo::RaycastInfo& ray = info.m_raycastInfo;
      const glm::vec3 centre = ToGlm(ray.m_hardPointWS + ray.m_wheelDirectionWS * ray.m_suspensionLength);
      detail::Wheel& w = impl.wheels[static_cast<size_t>(i)];
      const glm::quat& heading = headings[w.steers ? 1 : 0];
      const btVector3 rel = ToBt(centre) - chassis.getCenterOfMassPosition();
      // The chassis's velocity at the wheel, turning included, so the outer wheels of a bend spin
      // faster. The spin follows from this motion and not from the engine: 4 m/s on a radius of
      // 0.4 m is 10 rad/s, about 573 degrees per second.
      const glm::vec3 vel = ToGlm(chassis.getLinearVelocity() + chassis.getAngularVelocity().cross(rel));
      // Rolling forward turns the top of the wheel forward: positive about the axle (+X).
      w.spinDeg = math::Repeat(w.spinDeg + glm::degrees(glm::dot(vel, aheads[w.steers ? 1 : 0]) /
                                                        std::max(v.wheelRadius, 0.01f) * dt),
                               360.0f);
      // Without a visual, or once it is destroyed, the wheel still carries the vehicle; there is
      // just nothing to move.
      if (Object* visual = w.visual.Get()) {
        visual->SetPosition(centre);
        // Read from right to left: the rest pose first, then the spin about the axle, then the
        // heading. Swapping spin and heading would tilt the axle of a steered wheel as it rolls.
        visual->SetRotation(QuatMul(QuatMul(heading, AboutX(w.spinDeg)), w.restRelative));
      }
    }
  }

  WorldImpl& physics_;
  // Not owned. A vehicle takes itself out through OnDisable.
  std::vector<Vehicle*> vehicles_;
};

// ---- the component ------------------------------------------------------------------------------

Vehicle::Vehicle() : impl_(std::make_unique<detail::VehicleImpl>(*this)) {}
// Defined here because the header only declares VehicleImpl, and the unique_ptr needs the full
// type to delete it.
Vehicle::~Vehicle() = default;

void Vehicle::Describe(reflect::ClassBuilder<Vehicle>& c) {
  c.Field("drivingInput", &Vehicle::drivingInput)
      .Field("mass", &Vehicle::mass)
      .Field("centerOfMass", &Vehicle::centerOfMass)
      .Field("wheels", &Vehicle::wheels)
      .Field("wheelPositions", &Vehicle::wheelPositions)
      .Field("steeringWheels", &Vehicle::steeringWheels)
      .Field("drive", &Vehicle::drive)
      .Field("wheelRadius", &Vehicle::wheelRadius)
      .Field("engineForce", &Vehicle::engineForce)
      .Field("brakeForce", &Vehicle::brakeForce)
      .Field("handbrakeForce", &Vehicle::handbrakeForce)
      .Field("rollingResistance", &Vehicle::rollingResistance)
      .Field("maxSpeed", &Vehicle::maxSpeed)
      .Field("maxSteerAngle", &Vehicle::maxSteerAngle)
      .Field("steerSpeed", &Vehicle::steerSpeed)
      .Field("suspensionRestLength", &Vehicle::suspensionRestLength)
      .Field("suspensionStiffness", &Vehicle::suspensionStiffness)
      .Field("suspensionDamping", &Vehicle::suspensionDamping)
      .Field("suspensionCompression", &Vehicle::suspensionCompression)
      .Field("suspensionTravel", &Vehicle::suspensionTravel)
      .Field("frictionSlip", &Vehicle::frictionSlip)
      .Field("rollInfluence", &Vehicle::rollInfluence);
}
BW_REGISTER(Vehicle)

void Vehicle::Awake() {
  // The step callbacks skip a vehicle without a Rigidbody, so one is added if the object has none.
  if (!GetComponent<Rigidbody>()) GetObject().AddComponent<Rigidbody>();
  // A wheel is a ray, not a shape: a collider on a wheel would drag along the ground.
  for (const Ref<Object>& ref : wheels)
    if (Object* w = ref.Get())
      for (Collider* c : w->GetComponents<Collider>()) c->SetEnabled(false);
}

void Vehicle::OnEnable() { GetWorld().Service<VehicleSystem>().Add(*this); }
// FindService may return null, and then there is no list to leave.
void Vehicle::OnDisable() {
  if (auto* s = GetWorld().FindService<VehicleSystem>()) s->Remove(*this);
}
// Leaves the system as soon as destruction is requested. A later OnDisable is no problem, since
// Remove then finds nothing to release or erase.
void Vehicle::OnDestroyRequested() { OnDisable(); }

// Returns a copy, so a caller may enable or disable vehicles while walking through it.
std::vector<Vehicle*> EnabledVehicles(World& world) {
  if (auto* s = world.FindService<VehicleSystem>()) return s->All();
  return {};
}

namespace {
// Velocity in m/s: the measured travel while the vehicle is simulated, otherwise what its
// Rigidbody reports, or zero without one.
glm::vec3 Motion(const Vehicle& v, const detail::VehicleImpl& impl) {
  if (impl.bt) return impl.travel;
  const Rigidbody* rb = v.GetComponent<Rigidbody>();  // carried: the simulation's view of the moves
  return rb ? rb->velocity() : glm::vec3(0.0f);
}
}  // namespace

float Vehicle::CurrentSpeed() const {
  if (!isActiveAndEnabled()) return 0;
  // Metres per second to km/h: 10 m/s reads as 36.
  return glm::length(Motion(*this, *impl_)) * 3.6f;
}

float Vehicle::ForwardSpeed() const {
  if (!isActiveAndEnabled()) return 0;
  return glm::dot(Motion(*this, *impl_), GetObject().forward()) * 3.6f;
}

// The values hold for all following steps until changed or cleared. Zeros still count as a driver:
// the vehicle then rolls freely instead of standing braked, and is not carried by a parent.
void Vehicle::SetDriverInput(float throttle, float steer, float brake) {
  impl_->overridden = true;
  impl_->throttle = throttle;
  impl_->steer = steer;
  impl_->brake = brake;
}

// Control falls back to the player's axes if drivingInput is set, otherwise to the parking brake.
void Vehicle::ClearDriverInput() {
  impl_->overridden = false;
  impl_->throttle = impl_->steer = impl_->brake = 0;
}

bool Vehicle::hasDriverInput() const { return impl_->overridden; }
float Vehicle::steerAngle() const { return impl_->steerDeg; }
int Vehicle::WheelsOnGround() const { return impl_->onGround; }

}  // namespace bw::vehicles

namespace bw::reflect {
// Returns nullopt on success and a message on failure, in which case f keeps its old value. Names
// must match exactly, including case.
std::optional<std::string> FieldTraits<vehicles::Vehicle::Drive>::Assign(vehicles::Vehicle::Drive& f,
                                                                         const Value& v, const Resolver&) {
  using D = vehicles::Vehicle::Drive;
  static constexpr std::pair<std::string_view, D> kNames[] = {
      {"Front", D::Front}, {"Rear", D::Rear}, {"All", D::All}};
  if (v.IsString())
    for (const auto& [name, drive] : kNames)
      if (v.AsString() == name) {
        f = drive;
        return std::nullopt;
      }
  return "expected a drive (Front, Rear, All), found " + v.Describe();
}
}  // namespace bw::reflect
