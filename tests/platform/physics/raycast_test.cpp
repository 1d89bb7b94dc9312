// Ray casts and the plane ray cast.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "physics_fixture.h"

namespace bw {
namespace {

using Body = test::PhysicsTest::Body;

// The scene that the ray and sphere cases share. Along +Z at height 1 stand Crate, front face at z
// 4.5, the trigger Zone at 9.5 and Glass at 14.5; the truck stands apart at x 20. Moving or
// resizing a box here changes the expected distances in the tests below.
class Raycasts : public test::PhysicsTest {
 protected:
  void SetUp() override {
    // The box is 1 high and centred at -0.5, so its top is at y 0; it reaches 30 either way in x
    // and z, which puts the downward cases at (30, 30) exactly above its corner.
    Box("Ground", {0, -0.5f, 0}, glm::vec3(60.0f, 1.0f, 60.0f));
    Box("Crate", {0, 1, 5}, glm::vec3(1.0f), Body::Kinematic);
    Box("Zone", {0, 1, 10}, glm::vec3(1.0f), Body::None, true);
    Box("Glass", {0, 1, 15}, glm::vec3(1.0f)).GetComponent<physics::Collider>()->layer =
        physics::kIgnoreRaycastLayer;
    // The truck has a body and no collider of its own; its only shape is the child Cab. A hit on
    // Cab must therefore name Truck, not Cab.
    Object& truck = world.CreateObject("Truck");
    truck.SetPosition({20, 1, 0});
    truck.AddComponent<physics::Rigidbody>().isKinematic = true;
    Box("Cab", {20, 1, 3}, glm::vec3(1.0f), Body::None, false, &truck);
  }
};

TEST_F(Raycasts, ClosestHitByTheRules) {
  struct Case {
    const char* name;
    glm::vec3 origin, direction;
    float maxDistance;
    int mask;
    bool triggers;
    const char* object;  // nullptr: no hit
    float distance;
    glm::vec3 normal;
  };
  const int all = physics::kAllLayers, def = physics::kDefaultRaycastLayers;
  // Expected distances are to the near face: Crate is centred at z 5 with half size 0.5, so a ray
  // from z 0 travels 4.5. From z 5 the origin is within Crate, which is passed over, and Zone's
  // face at 9.5 gives 4.5 again.
  const Case cases[] = {
      {"first box", {0, 1, 0}, {0, 0, 1}, 1000, def, true, "Crate", 4.5f, {0, 0, -1}},
      {"unnormalised direction", {0, 1, 0}, {0, 0, 7}, 1000, def, true, "Crate", 4.5f, {0, 0, -1}},
      {"trigger hit by default", {0, 1, 6}, {0, 0, 1}, 1000, def, true, "Zone", 3.5f, {0, 0, -1}},
      {"trigger skipped on request", {0, 1, 6}, {0, 0, 1}, 1000, def, false, nullptr, 0, {}},
      {"ignore-raycast layer with all layers",
       {0, 1, 11},
       {0, 0, 1},
       1000,
       all,
       true,
       "Glass",
       3.5f,
       {0, 0, -1}},
      {"origin inside is not hit", {0, 1, 5}, {0, 0, 1}, 1000, def, true, "Zone", 4.5f, {0, 0, -1}},
      {"too short", {0, 1, 0}, {0, 0, 1}, 4.0f, def, true, nullptr, 0, {}},
      {"down on the ground", {30, 5, 30}, {0, -1, 0}, 1000, def, true, "Ground", 5.0f, {0, 1, 0}},
      {"zero direction", {0, 1, 0}, {0, 0, 0}, 1000, def, true, nullptr, 0, {}},
      {"mask without the layer", {0, 1, 0}, {0, 0, 1}, 1000, 1 << 4, true, nullptr, 0, {}},
      {"child collider reports its body", {20, 1, -1}, {0, 0, 1}, 1000, def, true, "Truck", 3.5f, {0, 0, -1}},
  };
  Steps(1);
  for (const Case& c : cases) {
    auto hit = Physics().Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
    if (!c.object) {
      EXPECT_FALSE(hit.has_value()) << c.name << " hit " << (hit ? hit->object->name() : "");
      // Leaves before the point check, since a zero direction, one of these cases, cannot be
      // normalised.
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << c.name;
    EXPECT_EQ(hit->object->name(), c.object) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
    EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-3f) << c.name;
    // Distance is in world units whatever the length of the direction: with (0, 0, 7) the point is
    // still 4.5 from the origin, not 31.5.
    EXPECT_NEAR(glm::distance(hit->point, c.origin + glm::normalize(c.direction) * c.distance), 0.0f, 1e-3f)
        << c.name;
  }
}

TEST_F(Raycasts, AllHitsClosestFirst) {
  // The mask of all layers lets Glass in, and triggers count by default. The faces lie 5.5, 10.5
  // and 15.5 from the start at z -1.
  auto hits = Physics().RaycastAll({0, 1, -1}, {0, 0, 1}, 1000, physics::kAllLayers);
  std::vector<std::string> names;
  for (const auto& h : hits) names.push_back(h.object->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Crate", "Zone", "Glass"}));
}

// A sphere meets what a ray along its centre would pass by; it keeps the ray's filters, and
// what it starts in is no obstacle.
TEST_F(Raycasts, SphereCastTouchesWhatTheRayMisses) {
  struct Case {
    const char* name;
    glm::vec3 origin, direction;
    float radius, maxDistance;
    bool triggers;
    std::vector<std::string> objects;  // closest first
    float distance;                    // of the first: how far the centre travelled
  };
  // The distance is the centre's, not the surface's. In the grazing case the centre passes 0.3
  // beside the crate's edge, so a radius of 0.5 touches when it is sqrt(0.25 - 0.09) = 0.4 before
  // the face: 4.5 - 0.4 = 4.1. A radius of 0.2 cannot bridge the 0.3.
  const Case cases[] = {
      {"grazes the crate a ray passes", {0.8f, 1, 0}, {0, 0, 1}, 0.5f, 1000, false, {"Crate"}, 4.1f},
      {"too thin to graze it", {0.8f, 1, 0}, {0, 0, 1}, 0.2f, 1000, false, {}, 0},
      {"triggers on request", {0, 1, 6}, {0, 0, 1}, 0.5f, 1000, true, {"Zone"}, 3.0f},
      {"triggers skipped", {0, 1, 6}, {0, 0, 1}, 0.5f, 1000, false, {}, 0},
      {"short of the crate", {0, 1, 0}, {0, 0, 1}, 0.5f, 3.5f, false, {}, 0},
      {"down to the ground from a height", {30, 5, 30}, {0, -1, 0}, 1.0f, 1000, false, {"Ground"}, 4.0f},
      {"starting in the ground: the crate ahead only",
       {0, 0.3f, 0},
       {0, 0, 1},
       0.5f,
       1000,
       false,
       {"Crate"},
       4.04f},
      {"a body's child collider reports its body",
       {20, 1, -1},
       {0, 0, 1},
       0.5f,
       1000,
       false,
       {"Truck"},
       3.0f},
      {"no radius", {0, 1, 0}, {0, 0, 1}, 0.0f, 1000, false, {}, 0},
  };
  Steps(1);
  for (const Case& c : cases) {
    const auto hits = Physics().SphereCastAll(c.origin, c.radius, c.direction, c.maxDistance,
                                              physics::kDefaultRaycastLayers, c.triggers);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.object->name());
    EXPECT_EQ(names, c.objects) << c.name;
    if (!hits.empty() && !c.objects.empty()) {
      EXPECT_NEAR(hits[0].distance, c.distance, 0.05f) << c.name;
    }
  }
}

// Leaving the world is at once: no need to wait for a step.
TEST_F(Raycasts, GoneCollidersAreNotHitInTheSameFrame) {
  struct Case {
    const char* name;
    std::function<void(Object&)> remove;
  };
  const Case cases[] = {
      {"deactivated", [](Object& o) { o.SetActive(false); }},
      {"collider disabled", [](Object& o) { o.GetComponent<physics::Collider>()->SetEnabled(false); }},
      {"destroy requested", [](Object& o) { o.GetWorld().Destroy(&o); }},
  };
  for (const Case& c : cases) {
    // Each wall takes the same spot, beyond the ground's edge at x 30, so a wall left over from an
    // earlier case would show up as the wrong object below.
    Object& wall = Box(std::string("Wall ") + c.name, {40, 1, 5}, glm::vec3(1.0f));
    auto before = physics::Raycast({40, 1, 0}, {0, 0, 1});
    ASSERT_TRUE(before.has_value()) << c.name;
    EXPECT_EQ(before->object.Get(), &wall) << c.name;
    c.remove(wall);
    auto after = physics::Raycast({40, 1, 0}, {0, 0, 1});
    EXPECT_FALSE(after.has_value()) << c.name;
    Steps(1);
  }
}

// A collider is where its object's chain puts it after every kind of write up that chain: the
// sync may skip a collider only when nothing it is built from changed.
TEST_F(Raycasts, CollidersFollowEveryWriteUpTheirChain) {
  Object& top = world.CreateObject("Top");
  top.SetPosition({-20, 2, -20});
  Object& mid = world.CreateObject("Mid", &top);
  Box("Post", {-20, 3, -20}, glm::vec3(1.0f), Body::None, false, &mid);
  Object& post = *mid.FindChild("Post");
  Object& carrier = world.CreateObject("Carrier");
  carrier.SetPosition({-30, 2, -30});
  carrier.AddComponent<physics::Rigidbody>().isKinematic = true;
  Box("Load", {-30, 3, -30}, glm::vec3(1.0f), Body::None, false, &carrier);
  Object& load = *carrier.FindChild("Load");
  Object& elsewhere = world.CreateObject("Elsewhere");
  elsewhere.SetPosition({-40, 0, -40});

  // Straight down onto the top face of an upright box: hit where its object now is (within the
  // simulation's ray precision of a centimetre), and nothing where it was when the write moved
  // it well clear of its old place.
  auto expectAt = [&](Object& o, glm::vec3 before, bool moved, const char* step) {
    const auto& box = *o.GetComponent<physics::BoxCollider>();
    const glm::vec3 centre = o.TransformPoint(box.center);
    // Only the y size and scale count, which is why the box has to be upright. After the parent is
    // scaled by 2 in y, the post's centre is at y 4 and its half height is 1, so the top is at 5
    // and the ray from 50 travels 45.
    const float topY = centre.y + 0.5f * box.size.y * std::abs(o.lossyScale().y);
    const auto hit = physics::Raycast({centre.x, 50, centre.z}, {0, -1, 0});
    ASSERT_TRUE(hit) << step << ": nothing at '" << o.Path() << "'";
    EXPECT_EQ(hit->collider.Get(), &box) << step;
    EXPECT_NEAR(hit->distance, 50 - topY, 0.02f) << step;
    // Scaling the parent lifts the post within its own column, where a ray down the old place
    // would rightly still hit it.
    if (!moved) return;
    const auto stale = physics::Raycast({before.x, 50, before.z}, {0, -1, 0});
    EXPECT_FALSE(stale && stale->collider.Get() == &box) << step << ": still hit where it was";
  };
  // The writes add up and depend on their order: elsewhere, for one, can only move the post once
  // the post has become its child.
  const struct {
    const char* step;
    Object* target;
    bool moved;  // off its old place
    std::function<void()> write;
  } steps[] = {
      {"grandparent moved", &post, true,
       [&] {
         top.SetPosition({-20, 2, -10});
       }},
      {"parent scaled", &post, false,
       [&] {
         mid.SetLocalScale({3, 2, 3});
       }},
      {"grandparent turned", &post, true,
       [&] {
         top.SetLocalEulerAngles({0, 90, 0});
         // Post stands on Top's vertical axis, so the turn alone would leave it in place; the
         // offset of 4 carries it off.
         mid.SetLocalPosition({4, 0, 0});
       }},
      {"re-parented in place terms", &post, true, [&] { post.SetParent(&elsewhere, false); }},
      {"new parent moved", &post, true,
       [&] {
         elsewhere.SetPosition({-45, 0, -40});
       }},
      {"size changed", &post, true,
       [&] {
         post.GetComponent<physics::BoxCollider>()->size = {1, 4, 1};
         post.SetLocalPosition({0, 0, 3});
       }},
      {"centre changed", &post, true,
       [&] {
         post.GetComponent<physics::BoxCollider>()->center = {3, 0, 0};
       }},
      {"body moved", &load, true,
       [&] {
         carrier.SetPosition({-30, 2, -20});
       }},
      {"body child moved in the body", &load, true,
       [&] {
         load.SetLocalPosition({3, 1, 0});
       }},
      {"body scaled", &load, false,
       [&] {
         carrier.SetLocalScale({2, 2, 2});
       }},
  };
  // Settles the colliders first, so that the writes below change ones already in the simulation.
  Steps(1);
  for (const auto& s : steps) {
    const glm::vec3 before = s.target->TransformPoint(s.target->GetComponent<physics::BoxCollider>()->center);
    s.write();
    Steps(1);
    expectAt(*s.target, before, s.moved, s.step);
  }
}

TEST(PlaneRaycast, MeetsAheadOnly) {
  struct Case {
    const char* name;
    glm::vec3 origin, direction;
    bool hit;
    float enter;
  };
  // The plane is y = 2, given by its normal and a point on it. From y 5 straight down the way is
  // 3; at a slant of one along for one down it is 3 times the square root of 2.
  const physics::Plane ground({0, 1, 0}, {0, 2, 0});
  const Case cases[] = {
      {"straight down", {0, 5, 0}, {0, -1, 0}, true, 3.0f},
      {"slanted", {0, 5, 0}, {0, -1, 1}, true, 3.0f * std::sqrt(2.0f)},
      {"parallel", {0, 5, 0}, {1, 0, 0}, false, 0.0f},
      {"behind", {0, 5, 0}, {0, 1, 0}, false, -3.0f},
      {"from below", {0, -1, 0}, {0, 1, 0}, true, 3.0f},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so the misses also prove that enter is written: 0 when
    // parallel, -3 when the plane lies behind.
    float enter = 99;
    EXPECT_EQ(ground.Raycast({c.origin, c.direction}, enter), c.hit) << c.name;
    EXPECT_NEAR(enter, c.enter, 1e-4f) << c.name;
  }
  EXPECT_NEAR(ground.GetDistanceToPoint({3, 7, 1}), 5.0f, 1e-6f);
}

}  // namespace
}  // namespace bw
