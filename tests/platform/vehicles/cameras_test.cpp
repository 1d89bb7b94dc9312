// Camera rigs: following, orbiting with wall clip, and which rig the scene is drawn from.
#include <gtest/gtest.h>

#include "../physics/physics_fixture.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"

namespace bw {
namespace {

using vehicles::FollowCamera;
using vehicles::FreeLookCamera;
using vehicles::VehicleCamera;

using Cameras = test::PhysicsTest;

TEST_F(Cameras, FollowCameraSitsBehindItsAnchorAndGlidesToANewOne) {
  Object& truck = world.CreateObject("Truck");
  truck.SetPosition({10, 0, 0});
  truck.SetEulerAngles({0, 90, 0});  // facing +X
  Object& rig = world.CreateObject("Rig");
  auto& follow = rig.AddComponent<FollowCamera>();
  follow.SetAnchor(&truck);
  Frames(1);
  // Facing +X puts the spot behind the truck at x = 10 - 8 = 2. One frame is enough to land there
  // exactly, so the first anchor is taken without a glide.
  EXPECT_NEAR(glm::distance(rig.position(), glm::vec3(2, 4, 0)), 0.0f, 1e-4f);  // 8 m behind, 4 up
  EXPECT_GT(rig.forward().x, 0.8f);
  Object& crane = world.CreateObject("Crane");
  crane.SetPosition({10, 0, 50});
  follow.SetAnchor(&crane);
  Frames(1);
  // The crane is unrotated and faces +Z, so the goal is z = 50 - 8 = 42. Staying under 40 after
  // one frame proves that a change of anchor does not make the rig jump.
  EXPECT_LT(rig.position().z, 40.0f);  // on its way
  Frames(120);
  EXPECT_NEAR(glm::distance(rig.position(), glm::vec3(10, 4, 42)), 0.0f, 0.05f);
}

TEST_F(Cameras, VehicleCameraFollowsItsTarget) {
  Object& car = world.CreateObject("Car");
  car.SetPosition({0, 0, 20});
  auto& cam = world.CreateObject("PlayerCam").AddComponent<VehicleCamera>();
  cam.SetTarget(&car);
  Frames(1);
  EXPECT_NEAR(glm::distance(cam.GetObject().position(), glm::vec3(0, 3, 12)), 0.0f, 1e-4f);
  // The car has no Vehicle component, so it is followed while targetVehicle() stays null.
  EXPECT_EQ(cam.targetVehicle(), nullptr);
}

TEST_F(Cameras, FreeLookWallClipKeepsTheClosestDistance) {
  struct Case {
    const char* name;
    bool wall;
    float closest;
    float expected;  // distance from the pivot
  };
  // The wall is 1 m thick around z = -5, so its face towards the pivot lies at -4.5 and the rig
  // stops 0.2 short, at 4.3. In the third case 4.3 is under the closest distance, so 6 wins
  // although that is beyond the wall. In the last, 40 must not push the rig past its own distance
  // of 10.
  const Case cases[] = {{"open", false, 0.5f, 10.0f},
                        {"wall pulls in", true, 0.5f, 4.5f - 0.2f},
                        {"wall nearer than the closest distance", true, 6.0f, 6.0f},
                        {"closest beyond the distance leaves it", true, 40.0f, 10.0f}};
  for (const Case& c : cases) {
    World w;
    Object& target = w.CreateObject("Target");
    auto& box = target.AddComponent<physics::BoxCollider>();  // the target's own collider is never a wall
    box.size = glm::vec3(2.0f);
    if (c.wall) {
      Object& wall = w.CreateObject("Wall");
      wall.SetPosition({0, 1.5f, -5});
      wall.AddComponent<physics::BoxCollider>().size = {20, 20, 1};
    }
    Object& rig = w.CreateObject("Rig");
    auto& orbit = rig.AddComponent<FreeLookCamera>();
    orbit.pitch = 0;
    orbit.closestDistance = c.closest;
    orbit.SetTarget(&target);
    w.Step(1.0 / 60.0);
    const glm::vec3 pivot(0, orbit.pivotHeight, 0);
    EXPECT_NEAR(glm::distance(rig.position(), pivot), c.expected, 1e-3f) << c.name;
    EXPECT_NEAR(rig.forward().z, 1.0f, 1e-4f) << c.name;  // yaw 0 looks along +Z
  }
}

TEST_F(Cameras, OneRigServesAsFollowAndFreeLook) {
  Object& loader = world.CreateObject("Loader");
  loader.SetPosition({5, 0, 5});
  Object& rig = world.CreateObject("Rig");
  auto& orbit = rig.AddComponent<FreeLookCamera>();
  auto& follow = rig.AddComponent<FollowCamera>();
  orbit.yaw = 90;
  orbit.followSpeed = 0;
  follow.SetAnchor(&loader);
  Frames(1);
  // Only the follow camera was given an anchor; the free look beside it must pick up the same
  // object.
  EXPECT_EQ(orbit.target.Get(), &loader);
  // The reference point has the rig's x and z but height 0, so the distance left is the rig's
  // height, 1.5 + 10 * sin 20° = about 4.92. Its x is about 5 - 9.40 = -4.40.
  EXPECT_NEAR(glm::distance(rig.position(), glm::vec3(5 - 10 * std::cos(glm::radians(20.0f)), 0, 5)),
              std::abs(1.5f + 10 * std::sin(glm::radians(20.0f))), 1e-3f);
  EXPECT_GT(rig.forward().x, 0.9f);
}

TEST_F(Cameras, ActiveCameraByPriorityThenSceneOrder) {
  Object& main = world.CreateObject("MainRig");
  main.AddComponent<render::Camera>();
  main.AddComponent<FollowCamera>();
  Object& free = world.CreateObject("FreeRig");
  Object& lens = world.CreateObject("Lens", &free);
  lens.AddComponent<render::Camera>();
  free.AddComponent<FreeLookCamera>();
  EXPECT_EQ(vehicles::ActiveCamera(world), &main);  // tie: first in scene order
  Object& player = world.CreateObject("PlayerCam");
  player.AddComponent<render::Camera>();
  player.AddComponent<VehicleCamera>();
  EXPECT_EQ(vehicles::ActiveCamera(world), &player);  // a vehicle camera outranks the others
  player.SetActive(false);
  main.GetComponent<FollowCamera>()->SetEnabled(false);
  // MainRig still has an active render camera, but with its rig component disabled it no longer
  // counts.
  EXPECT_EQ(vehicles::ActiveCamera(world), &lens);  // the camera under the rig
  EXPECT_EQ(render::FindActiveCamera(world), lens.GetComponent<render::Camera>());
  free.SetActive(false);
  EXPECT_EQ(vehicles::ActiveCamera(world), nullptr);
}

}  // namespace
}  // namespace bw
