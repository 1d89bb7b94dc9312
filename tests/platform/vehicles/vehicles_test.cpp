// Vehicles: driving to a zone, the input flag, steering and speed, riding a parent, determinism.
#include <gtest/gtest.h>

#include <cmath>

#include "../physics/physics_fixture.h"
#include "platform/input/input.h"
#include "platform/vehicles/vehicles.h"

namespace bw {
namespace {

using vehicles::Vehicle;

// Counts trigger entries of bodies named `name`.
class Arrivals : public Component {
  BW_CLASS(Arrivals)
 public:
  std::string name = "Destination";
  int count = 0;
  void OnTriggerEnter(physics::Collider& other) override {
    if (other.GetObject().name() == name) ++count;
  }
};
void Arrivals::Describe(reflect::ClassBuilder<Arrivals>&) {}

// A flat beach with one truck: a 2 × 1 × 4 m chassis on four wheel objects.
Object& Ground(World& w) {
  Object& g = w.CreateObject("Sand");
  g.SetPosition({0, -0.5f, 0});
  g.AddComponent<physics::BoxCollider>().size = {600, 1, 600};
  return g;
}

Vehicle& Truck(World& w, glm::vec3 at, float yawDeg = 0) {
  Object& t = w.CreateObject("Truck");
  t.SetPosition(at);
  t.SetEulerAngles({0, yawDeg, 0});
  t.AddComponent<physics::BoxCollider>().size = {2, 1, 4};
  auto& v = t.AddComponent<Vehicle>();
  const glm::vec3 corners[] = {
      {-0.9f, -0.4f, 1.4f}, {0.9f, -0.4f, 1.4f}, {-0.9f, -0.4f, -1.4f}, {0.9f, -0.4f, -1.4f}};
  int i = 0;
  for (glm::vec3 c : corners) {
    Object& wheel = w.CreateObject("Wheel" + std::to_string(i++), &t);
    wheel.SetLocalPosition(c);
    v.wheels.push_back(&wheel);
  }
  return v;
}

// Steers towards `target` in proportion to the angle off the nose.
void Steer(Vehicle& v, glm::vec3 target, float throttle) {
  const Object& o = v.GetObject();
  const glm::vec3 local = glm::inverse(o.rotation()) * (target - o.position());
  const float angle = glm::degrees(std::atan2(local.x, local.z));
  v.SetDriverInput(throttle, std::clamp(angle / 30.0f, -1.0f, 1.0f), 0);
}

using Vehicles = test::PhysicsTest;

TEST_F(Vehicles, SettlesOnItsWheelsAndStandsStill) {
  Ground(world);
  Vehicle& v = Truck(world, {0, 1.2f, 0});
  Frames(120);
  const Object& o = v.GetObject();
  EXPECT_EQ(v.WheelsOnGround(), 4);
  EXPECT_NEAR(o.up().y, 1.0f, 1e-3f);
  EXPECT_LT(v.CurrentSpeed(), 0.5f);  // the springs never quite rest; scripts test 1 km/h
  EXPECT_GT(o.position().y, 0.6f);    // on its springs, the chassis clear of the sand
  EXPECT_LT(o.position().y, 1.1f);
}

// The drive the levels are made of: 72 m to a zone, steering by the angle to it.
TEST_F(Vehicles, ProportionalSteeringReachesTheZoneOnceWithoutTipping) {
  Ground(world);
  Object& zone = Box("Destination", {40, 1.5f, 60}, glm::vec3(6.0f, 3.0f, 6.0f), Body::None, true);
  auto& arrivals = zone.AddComponent<Arrivals>();
  arrivals.name = "Truck";
  Vehicle& v = Truck(world, {0, 1.0f, 0});
  auto& truckArrivals = v.GetObject().AddComponent<Arrivals>();
  float lowestUp = 1, topSpeed = 0;
  int frames = 0;
  for (; frames < 60 * 40 && arrivals.count == 0; ++frames) {
    Steer(v, zone.position(), 0.7f);
    world.Step(1.0 / 60.0);
    lowestUp = std::min(lowestUp, v.GetObject().up().y);
    topSpeed = std::max(topSpeed, v.CurrentSpeed());
  }
  v.SetDriverInput(0, 0, 1);
  Frames(120);
  EXPECT_EQ(arrivals.count, 1);
  EXPECT_EQ(truckArrivals.count, 1);  // and the truck heard the zone, once
  EXPECT_LT(frames, 60 * 30);
  EXPECT_GT(lowestUp, 0.9f);
  EXPECT_GT(topSpeed, 20.0f);
  EXPECT_LE(topSpeed, v.maxSpeed + 3.0f);
}

TEST_F(Vehicles, SteeringSignAndSpeeds) {
  Ground(world);
  Vehicle& v = Truck(world, {0, 1.0f, 0});
  Frames(30);
  v.SetDriverInput(0.6f, 1.0f);  // right
  Frames(120);
  EXPECT_GT(v.GetObject().position().x, 1.0f);
  EXPECT_GT(v.steerAngle(), 10.0f);
  EXPECT_GT(v.CurrentSpeed(), 5.0f);
  EXPECT_NEAR(v.CurrentSpeed(), v.ForwardSpeed(), 1.0f);  // rolling, not sliding
  v.SetDriverInput(-1.0f, 0.0f);                          // brake, then reverse
  Frames(240);
  EXPECT_LT(v.ForwardSpeed(), -1.0f);
  EXPECT_GT(v.CurrentSpeed(), 1.0f);
}

TEST_F(Vehicles, OnlyTheFlaggedVehicleReadsThePlayersAxes) {
  Ground(world);
  Vehicle& driven = Truck(world, {0, 1.0f, 0});
  Vehicle& parked = Truck(world, {10, 1.0f, 0});
  driven.drivingInput = true;
  input::Reset();
  input::SetAxis("Vertical", 1.0f);
  Frames(120);
  input::Reset();
  EXPECT_GT(driven.GetObject().position().z, 3.0f);
  EXPECT_NEAR(parked.GetObject().position().z, 0.0f, 0.05f);
  EXPECT_LT(parked.CurrentSpeed(), 0.5f);
}

TEST_F(Vehicles, WheelsSpinAndSteer) {
  Ground(world);
  Vehicle& v = Truck(world, {0, 1.0f, 0});
  Object& front = *v.wheels[0].Get();
  Object& rear = *v.wheels[2].Get();
  Frames(30);
  v.SetDriverInput(0.5f, -1.0f);
  Frames(30);
  const glm::quat local = glm::inverse(v.GetObject().rotation()) * front.rotation();
  const glm::vec3 axle = local * glm::vec3(1, 0, 0);
  EXPECT_NEAR(glm::degrees(std::atan2(-axle.z, axle.x)), v.steerAngle(), 0.5f);  // turned about Y
  EXPECT_LT(v.steerAngle(), -10.0f);
  const glm::vec3 rearSpin = glm::inverse(v.GetObject().rotation()) * rear.rotation() * glm::vec3(0, 0, 1);
  EXPECT_GT(std::abs(rearSpin.y), 0.01f);  // rolled about its axle
  // On its spring: raised from the rest position by the load (about g / (4 · stiffness)).
  EXPECT_NEAR(rear.localPosition().y, -0.4f + 9.81f / (4 * v.suspensionStiffness), 0.04f);
}

TEST_F(Vehicles, RidesOnItsParentUntilDetached) {
  Ground(world);
  Object& ferry = Box("Ferry", {0, 5, 0}, glm::vec3(8.0f, 1.0f, 12.0f), Body::Kinematic);
  Vehicle& loader = Truck(world, {0, 6.5f, 0});
  loader.GetObject().SetParent(&ferry);
  for (int i = 0; i < 60; ++i) {
    ferry.SetPosition(ferry.position() + glm::vec3(0, 0, 0.1f));
    world.Step(1.0 / 60.0);
  }
  EXPECT_NEAR(loader.GetObject().position().z, ferry.position().z, 1e-3f);
  EXPECT_NEAR(loader.GetObject().position().y, 6.5f, 1e-3f);  // carried, not dropped on the deck
  ferry.SetActive(false);
  loader.GetObject().SetParent(nullptr);
  loader.drivingInput = true;
  Frames(150);
  EXPECT_LT(loader.GetObject().position().y, 1.5f);  // simulated again: down on the sand
}

// The same inputs give the same trajectory, bit for bit, in a fresh World.
TEST(VehicleDeterminism, SameDriveTwiceGivesTheSameTrajectory) {
  auto drive = [] {
    std::vector<glm::vec3> track;
    World w;
    Ground(w);
    for (int i = 0; i < 6; ++i) {  // a few crates in the way for contacts
      Object& c = w.CreateObject("Crate");
      c.SetPosition({2.0f + i * 0.3f, 0.5f + i * 1.1f, 20.0f + i});
      c.AddComponent<physics::BoxCollider>();
      c.AddComponent<physics::Rigidbody>().mass = 50;
    }
    Vehicle& v = Truck(w, {0, 1.0f, 0});
    for (int f = 0; f < 60 * 12; ++f) {
      Steer(v, {30, 0, 50}, f < 300 ? 0.8f : 0.4f);
      w.Step(1.0 / 60.0);
      track.push_back(v.GetObject().position());
    }
    return track;
  };
  const auto a = drive();
  const auto b = drive();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z) << "diverged at frame " << i;
  EXPECT_GT(glm::distance(a.front(), a.back()), 20.0f);
}

}  // namespace
}  // namespace bw
