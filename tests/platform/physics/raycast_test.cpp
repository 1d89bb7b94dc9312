// Ray casts and the plane ray cast.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace bw {
namespace {

using Body = test::PhysicsTest::Body;

class Raycasts : public test::PhysicsTest {
 protected:
  void SetUp() override {
    Box("Ground", {0, -0.5f, 0}, glm::vec3(60.0f, 1.0f, 60.0f));
    Box("Crate", {0, 1, 5}, glm::vec3(1.0f), Body::Kinematic);
    Box("Zone", {0, 1, 10}, glm::vec3(1.0f), Body::None, true);
    Box("Glass", {0, 1, 15}, glm::vec3(1.0f)).GetComponent<physics::Collider>()->layer =
        physics::kIgnoreRaycastLayer;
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
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << c.name;
    EXPECT_EQ(hit->object->name(), c.object) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
    EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-3f) << c.name;
    EXPECT_NEAR(glm::distance(hit->point, c.origin + glm::normalize(c.direction) * c.distance), 0.0f, 1e-3f)
        << c.name;
  }
}

TEST_F(Raycasts, AllHitsClosestFirst) {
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
    if (!hits.empty() && !c.objects.empty()) EXPECT_NEAR(hits[0].distance, c.distance, 0.05f) << c.name;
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

TEST(PlaneRaycast, MeetsAheadOnly) {
  struct Case {
    const char* name;
    glm::vec3 origin, direction;
    bool hit;
    float enter;
  };
  const physics::Plane ground({0, 1, 0}, {0, 2, 0});
  const Case cases[] = {
      {"straight down", {0, 5, 0}, {0, -1, 0}, true, 3.0f},
      {"slanted", {0, 5, 0}, {0, -1, 1}, true, 3.0f * std::sqrt(2.0f)},
      {"parallel", {0, 5, 0}, {1, 0, 0}, false, 0.0f},
      {"behind", {0, 5, 0}, {0, 1, 0}, false, -3.0f},
      {"from below", {0, -1, 0}, {0, 1, 0}, true, 3.0f},
  };
  for (const Case& c : cases) {
    float enter = 99;
    EXPECT_EQ(ground.Raycast({c.origin, c.direction}, enter), c.hit) << c.name;
    EXPECT_NEAR(enter, c.enter, 1e-4f) << c.name;
  }
  EXPECT_NEAR(ground.GetDistanceToPoint({3, 7, 1}), 5.0f, 1e-6f);
}

}  // namespace
}  // namespace bw
