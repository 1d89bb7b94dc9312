// Background life: the waypoint path built from its container, the follower that loops it, the
// spinning wheel and the tank prop.
#include <gtest/gtest.h>

#include <algorithm>

#include "machines/FollowWayPoints.h"
#include "machines/TankControler.h"
#include "machines/WayPoints.h"
#include "machines/WheelMover.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

// Builds small scenes, steps them by frames or seconds, and reads back positions, headings,
// waypoint ids, logs and shell counts. Path creates the waypoints before it adds the component
// that lists them, and Follower points a moving car at that list. The Tank fixture wires a tank,
// cannon, muzzle and shell template in the same way, before a frame runs. Distances and speeds are
// chosen so that the frame or second at which something must have happened can be worked out by
// hand.
class Traffic : public test::WorldTest {
 protected:
  // A path container with waypoints at the given positions, as direct children.
  WayPoints& Path(std::initializer_list<glm::vec3> points) {
    Object& container = world.CreateObject("Path");
    int k = 0;
    for (glm::vec3 p : points)
      world.CreateObject("WayPoint_" + std::to_string(k++), &container).SetPosition(p);
    // The component goes on last: it gathers its list while it awakes inside AddComponent, so the
    // children have to exist by now.
    return container.AddComponent<WayPoints>();
  }
  FollowWayPoints& Follower(WayPoints* path, glm::vec3 at, float speed, int start = 0) {
    Object& o = world.CreateObject("TrafficCar");
    o.SetPosition(at);
    auto& f = o.AddComponent<FollowWayPoints>();
    f.pathToFollow = path;
    f.speed = speed;
    f.currentWayPointID = start;
    return f;
  }
};

TEST_F(Traffic, ThePathIsTheContainersDescendantsDepthFirstBuiltWhenTheSceneLoads) {
  Object& container = world.CreateObject("Path");
  Object& a = world.CreateObject("A", &container);
  Object& a1 = world.CreateObject("A1", &a);
  Object& a2 = world.CreateObject("A2", &a);
  Object& b = world.CreateObject("B", &container);
  auto& path = container.AddComponent<WayPoints>();  // awakes at once: the list is there before any Start
  ASSERT_EQ(path.paht_objs.size(), 4u);
  // A's children come before its sibling B. A breadth-first walk would give A, B, A1, A2 and fail
  // at index 1.
  const Object* order[] = {&a, &a1, &a2, &b};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(path.paht_objs[k].Get(), order[k]) << k;
  EXPECT_EQ(path.thaArray.front().Get(), &container) << "the working copy starts with the container";
}

TEST_F(Traffic, TheFollowerLoopsThePathWithoutOvershootingAndHeadsForTheFirstAgain) {
  auto& path = Path({{0, 0, 5}, {5, 0, 5}, {5, 0, 0}});
  auto& f = Follower(&path, {0, 0, 0}, 30.0f);  // 0.5 m a frame: faster than one waypoint a frame
  std::vector<int> visited;
  // The 5 m legs take about 10 frames and the 7.07 m way back about 15, so five changes need some
  // 55 frames. The limit of 200 only ends the loop if the follower gets stuck.
  for (int i = 0; i < 200 && visited.size() < 5; ++i) {
    const int before = f.currentWayPointID;
    Frames(1);
    if (f.currentWayPointID != before) visited.push_back(before);
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0, 1})) << "each waypoint in turn, then round again";
  // The loop ends in the frame that reaches waypoint 1, after the leg from (0,0,5) to (5,0,5), so
  // the heading is still that leg's +X.
  EXPECT_GT(glm::dot(f->forward(), glm::vec3(1, 0, 0)), 0.5f) << "turned towards the waypoint it approaches";
}

TEST_F(Traffic, AStartBeyondThePathWrapsAndAnEmptyPathLeavesTheFollowerInPlace) {
  auto& path = Path({{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}});
  // With three waypoints the valid ids are 0 to 2: 4 wraps to 1, 3 to 0 and 7 to 1. The start of
  // -1 has to give 2, which a plain % would not, as it keeps the sign.
  for (auto [start, wanted] : {std::pair{4, 1}, std::pair{3, 0}, std::pair{-1, 2}, std::pair{7, 1}}) {
    auto& f = Follower(&path, {0, 0, 0}, 1.0f, start);
    // Two frames at 1 m/s cover about 0.03 m of the 10 m to a waypoint, so the id read next is the
    // wrapped start and not a later one.
    Frames(2);
    EXPECT_EQ(f.currentWayPointID, wanted) << "start " << start;
    const glm::vec3 heading = glm::normalize(path.paht_objs[static_cast<size_t>(wanted)]->position());
    EXPECT_GT(glm::dot(glm::normalize(f->position()), heading), 0.99f) << "start " << start << " moves to it";
    world.Destroy(&f.GetObject());
  }
  Object& empty = world.CreateObject("EmptyPath");
  auto& none = empty.AddComponent<WayPoints>();
  auto& lost = Follower(&none, {3, 0, 3}, 5.0f);
  auto& unset = Follower(nullptr, {4, 0, 4}, 5.0f);
  RunFor(1.0);
  EXPECT_TRUE(math::Approx(lost->position(), glm::vec3(3, 0, 3)));
  EXPECT_TRUE(math::Approx(unset->position(), glm::vec3(4, 0, 4)));
  // One second is about 60 frames for each of the two followers, so a message repeated per frame
  // would count far above 2.
  EXPECT_EQ(logs.Count("the path has no waypoints"), 2) << "told once each";
}

TEST_F(Traffic, AtSpeedZeroTheFollowerOnlyTurns) {
  auto& path = Path({{10, 0, 0}});
  auto& f = Follower(&path, {0, 0, 0}, 0.0f);
  RunFor(3.0);
  EXPECT_TRUE(math::Approx(f->position(), glm::vec3(0, 0, 0)));
  EXPECT_GT(glm::dot(f->forward(), glm::vec3(1, 0, 0)), 0.99f);
}

TEST_F(Traffic, TheWheelSpinsPerFrameAboutItsChosenAxes) {
  struct Case {
    bool x, y, z;
    glm::vec3 axis;
  };
  for (const Case c : {Case{true, false, false, {1, 0, 0}}, Case{false, false, true, {0, 0, 1}},
                       Case{false, false, false, {0, 0, 0}}}) {
    Object& wheel = world.CreateObject("Wheel");
    auto& m = wheel.AddComponent<WheelMover>();
    m.X = c.x;
    m.Y = c.y;
    m.Z = c.z;
    m.direction = -1.0f;
    Frames(3);  // 3 frames of 10°, whatever the frame's length
    // Three frames of 10° times direction -1 give -30°. With no axis chosen the expected value is
    // the identity, written w first, because a rotation about a zero vector is undefined.
    const glm::quat expected = c.x || c.y || c.z ? math::AngleAxis(-30.0f, c.axis) : glm::quat(1, 0, 0, 0);
    EXPECT_TRUE(math::Approx(wheel.localRotation(), expected)) << c.x << c.y << c.z;
    world.Destroy(&wheel);
  }
}

class Tank : public test::WorldTest {
 protected:
  void Build(bool fire) {
    tank = &world.CreateObject("Tank");
    tank->SetRotation(math::Euler({0, 90, 0}));
    cannon = &world.CreateObject("Cannon", tank);
    cannon->SetLocalEulerAngles({-90, 0, 0});
    muzzle = &world.CreateObject("Muzzle", cannon);
    shell = &world.CreateObject("Shell");
    shell->AddComponent<physics::SphereCollider>().radius = 0.1f;
    shell->AddComponent<physics::Rigidbody>().useGravity = false;
    // Inactive, the template is left out of the count in Shells(), which finds active bodies only.
    shell->SetActive(false);
    auto& t = tank->AddComponent<TankControler>();
    t.fire = fire;
    t.speed = 2.0f;
    t.cannon = cannon;
    t.bullet = shell;
    t.bulletPos = muzzle;
    t.startDelayInFire = 1.0f;
    t.repeatDelayInFire = 2.0f;
  }
  int Shells() {
    return static_cast<int>(
        world.FindObjectsOfType<physics::Rigidbody>().size());  // the template is inactive
  }
  Object *tank, *cannon, *muzzle, *shell;
};

TEST_F(Tank, DrivesAheadAndSweepsItsCannonWithoutFiringWhenFireIsOff) {
  Build(false);
  RunFor(10.0);
  EXPECT_NEAR(tank->position().x, 20.0f, 0.1f) << "2 m/s along its forward axis (+X at yaw 90)";
  EXPECT_TRUE(math::Approx(cannon->localRotation(), math::Euler({-90, 0, 30}))) << "one way in 10 s";
  RunFor(10.0);
  EXPECT_TRUE(math::Approx(cannon->localRotation(), math::Euler({-90, 0, -30}))) << "and back the other way";
  RunFor(10.0);
  EXPECT_TRUE(math::Approx(cannon->localRotation(), math::Euler({-90, 0, 30}))) << "the sweep never ends";
  // All parts for firing are wired, and 30 s would have room for 15 shots at 1, 3, ... 29 s, so
  // only the fire flag holds them back.
  EXPECT_EQ(Shells(), 0);
}

TEST_F(Tank, FiresShellsThatFlyFromTheMuzzleAndGoAfterFiveSeconds) {
  Build(true);
  // Shots fall at 1, 3 and 5 s. That makes one shell at 1.1 s, three at 5.1 s, and two at 6.1 s,
  // when the first has passed its 5 s.
  RunFor(1.1);
  EXPECT_EQ(Shells(), 1) << "the first shot after startDelayInFire";
  RunFor(4.0);
  EXPECT_EQ(Shells(), 3) << "then every repeatDelayInFire";
  float farthest = 0.0f;  // the first shell, 4 s after its shot
  // The largest distance picks out the oldest shell without relying on the order in which the
  // bodies are found.
  for (auto* body : world.FindObjectsOfType<physics::Rigidbody>())
    farthest = std::max(farthest, glm::length(body->GetObject().position() - muzzle->position()));
  EXPECT_GT(farthest, 500.0f) << "10000 N once on 1 kg: 200 m/s along the muzzle's forward";
  RunFor(1.0);
  EXPECT_EQ(Shells(), 2) << "each shell lives 5 s";
}

}  // namespace
}  // namespace bw::game
