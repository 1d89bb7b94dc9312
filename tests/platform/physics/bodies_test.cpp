// Rigid bodies: forces, drag, gravity, kinematic motion, compound shapes, filters.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace bw {
namespace {

using physics::ForceMode;
using physics::Rigidbody;
using Body = test::PhysicsTest::Body;

using Bodies = test::PhysicsTest;

// Each case puts a fresh box at the same spot, runs one step, then adds a force once and reads the
// velocity before the next step, after it and after one more.
TEST_F(Bodies, AddForceModesChangeVelocityAtTheNextStep) {
  struct Case {
    const char* name;
    ForceMode mode;
    float force, mass, expected;
    bool kinematic = false;
  };
  // Expected speeds with a step of 0.02 s: Force gives F·dt/m, so 100 · 0.02 / 2 = 1; Acceleration
  // leaves out the mass, 50 · 0.02 = 1; Impulse leaves out the time, 10 / 2 = 5; VelocityChange
  // leaves out both and adds 3. A kinematic body ignores the call.
  const Case cases[] = {
      {"force10000on1kg", ForceMode::Force, 10000, 1, 200},
      {"force", ForceMode::Force, 100, 2, 1},
      {"acceleration", ForceMode::Acceleration, 50, 2, 1},
      {"impulse", ForceMode::Impulse, 10, 2, 5},
      {"velocityChange", ForceMode::VelocityChange, 3, 2, 3},
      {"kinematicIgnores", ForceMode::VelocityChange, 3, 2, 0, true},
  };
  Physics().SetGravity(glm::vec3(0.0f));
  for (const Case& c : cases) {
    Object& o = Box(c.name, {0, 100, 0}, glm::vec3(1.0f), c.kinematic ? Body::Kinematic : Body::Dynamic);
    auto* rb = o.GetComponent<Rigidbody>();
    rb->mass = c.mass;
    Steps(1);
    rb->AddForce({c.force, 0, 0}, c.mode);
    EXPECT_EQ(rb->velocity().x, 0.0f) << c.name << ": applied at the step, not in the call";
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << c.name;
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << c.name << ": cleared after one step";
    // The next box starts at the same place, so this one has to go first or the two could collide.
    world.Destroy(&o);
  }
}

TEST_F(Bodies, DragScalesVelocityEveryStep) {
  Physics().SetGravity(glm::vec3(0.0f));
  Object& o = Box("Truck", {0, 0, 0}, glm::vec3(1.0f), Body::Dynamic);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->SetVelocity({10, 0, 0});
  rb->drag = 200;  // 1 / (1 + 200 · 0.02) = 1/5 per step
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-5f);
  // Two more divisions by five: 2 to 0.4 to 0.08.
  Steps(2);
  EXPECT_NEAR(rb->velocity().x, 0.08f, 1e-5f);
}

TEST_F(Bodies, GravityAndWriteBack) {
  Object& o = Box("Crate", {0, 10, 0}, glm::vec3(1.0f), Body::Dynamic);
  auto* rb = o.GetComponent<Rigidbody>();
  Steps(10);
  // Ten steps are 0.2 s, so the speed is 9.81 · 0.2 = 1.962 downwards.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.2f, 1e-4f);
  // Semi-implicit Euler: y = 10 − g·dt²·(1 + 2 + … + 10)
  EXPECT_NEAR(o.position().y, 10.0f - 9.81f * 0.02f * 0.02f * 55.0f, 1e-4f);
  // With gravity off the fall goes on at the speed already gained; the flag does not stop the
  // body.
  rb->useGravity = false;
  const float v = rb->velocity().y;
  Steps(5);
  EXPECT_NEAR(rb->velocity().y, v, 1e-5f);
}

TEST_F(Bodies, RestsOnGroundAndTeleportsWhenMoved) {
  Box("Ground", {0, -0.5f, 0}, glm::vec3(50.0f, 1.0f, 50.0f));
  Object& o = Box("Crate", {0, 3, 0}, glm::vec3(1.0f), Body::Dynamic);
  // 150 steps are 3 s, while the fall of 2.5 m takes about 0.7 s, so the rest is for settling. The
  // ground's top is at 0, which puts the centre of a 1 m box at 0.5.
  Steps(150);
  EXPECT_NEAR(o.position().y, 0.5f, 0.02f);
  o.SetPosition({10, 4, 0});  // a script puts it elsewhere
  // The step must start from the written position and not overwrite it with the simulated one.
  // From rest, one step of gravity takes off about 4 mm, hence the bound of 3.9.
  Steps(1);
  EXPECT_NEAR(o.position().x, 10.0f, 1e-4f);
  EXPECT_GT(o.position().y, 3.9f);
}

TEST_F(Bodies, KinematicPushesAndSwitchingToDynamicStartsAtRest) {
  Physics().SetGravity(glm::vec3(0.0f));
  Object& pusher = Box("Pusher", {-2, 0, 0}, glm::vec3(1.0f), Body::Kinematic);
  Object& crate = Box("Crate", {0, 0, 0}, glm::vec3(1.0f), Body::Dynamic);
  for (int i = 0; i < 50; ++i) {
    pusher.SetPosition(pusher.position() + glm::vec3(0.05f, 0, 0));  // 2.5 m/s
    Steps(1);
  }
  // The pusher has covered 50 · 0.05 = 2.5 m, from -2 to 0.5, so its front face is at 1 and a
  // crate pushed ahead of it has its centre near 1.5 or beyond.
  EXPECT_GT(crate.position().x, 1.0f);
  auto* rb = pusher.GetComponent<Rigidbody>();
  EXPECT_NEAR(rb->velocity().x, 2.5f, 0.01f);                   // the simulation's view of the move
  pusher.SetPosition(pusher.position() + glm::vec3(0, 10, 0));  // a placement, not a motion
  // Read as motion, 10 m in a step of 0.02 s would be 500 m/s. A jump that long counts as a
  // placement and leaves the velocity at zero.
  Steps(1);
  EXPECT_NEAR(glm::length(rb->velocity()), 0.0f, 1e-4f);
  // A dynamic body carries on with the velocity it has, so one left over from the kinematic moves
  // would send it drifting.
  rb->isKinematic = false;
  Steps(1);
  EXPECT_NEAR(glm::length(rb->velocity()), 0.0f, 1e-3f);
}

TEST_F(Bodies, ChildCollidersFormOneCompoundBody) {
  Box("Ground", {0, -0.5f, 0}, glm::vec3(50.0f, 1.0f, 50.0f));
  Object& cart = world.CreateObject("Cart");
  cart.SetPosition({0, 3, 0});
  // The cart has a body and no collider of its own; the two boxes below it supply the shape and
  // move with it. They land on their undersides, so cart and boxes settle at 0.5 together.
  auto& rb = cart.AddComponent<Rigidbody>();
  Object& left = Box("Left", {-1, 3, 0}, glm::vec3(1.0f), Body::None, false, &cart);
  Object& right = Box("Right", {1, 3, 0}, glm::vec3(1.0f), Body::None, false, &cart);
  Steps(150);
  EXPECT_NEAR(cart.position().y, 0.5f, 0.02f);
  EXPECT_NEAR(left.position().y, 0.5f, 0.02f);
  EXPECT_EQ(left.GetComponent<physics::Collider>()->attachedRigidbody(), &rb);
  // Without the body the parts stay where they are, static.
  world.Destroy(&rb);
  // With its body gone the collider is static: 20 steps of gravity leave it at the height it was
  // given, and it reports no attached body.
  right.SetPosition({1, 5, 0});
  Steps(20);
  EXPECT_FLOAT_EQ(right.position().y, 5.0f);
  EXPECT_EQ(right.GetComponent<physics::Collider>()->attachedRigidbody(), nullptr);
}

// Both ways of ignoring must let the crate fall through without events. Each case has a world of
// its own, so an ignored layer pair or collider pair does not carry over to the next.
TEST_F(Bodies, LayerMatrixAndIgnoredPairsPassThrough) {
  struct Case {
    const char* name;
    bool ignoreLayers, ignorePair;
    bool fallsThrough;
  };
  const Case cases[] = {{"collides", false, false, false},
                        {"layersIgnored", true, false, true},
                        {"pairIgnored", false, true, true}};
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    World w;
    auto& physics = physics::PhysicsWorld::Of(w);
    Object& ground = w.CreateObject("Ground");
    ground.SetPosition({0, -0.5f, 0});
    auto& groundBox = ground.AddComponent<physics::BoxCollider>();
    groundBox.size = {50, 1, 50};
    Object& crate = w.CreateObject("Crate");
    crate.SetPosition({0, 1, 0});
    auto& crateBox = crate.AddComponent<physics::BoxCollider>();
    physics::SetLayer(crate, 8);
    crate.AddComponent<Rigidbody>();
    auto& log = crate.AddComponent<test::ContactLog>();
    log.out = &seen;
    if (c.ignoreLayers) physics.IgnoreLayerCollision(0, 8);
    if (c.ignorePair) physics.IgnoreCollision(crateBox, groundBox);
    // 60 steps are 1.2 s, enough for about 7 m of free fall, so a crate that passes through is far
    // below -1, while one that lands stays near 0.5.
    for (int i = 0; i < 60; ++i) w.Step(World::kFixedDelta);
    EXPECT_EQ(crate.position().y < -1.0f, c.fallsThrough) << c.name;
    EXPECT_EQ(seen.empty(), c.fallsThrough) << c.name;
    // Asked with the layers swapped: ignoring (0, 8) must also read as ignoring (8, 0).
    EXPECT_EQ(physics.GetIgnoreLayerCollision(8, 0), c.ignoreLayers) << c.name;
  }
}

TEST_F(Bodies, IgnoringATouchingPairEndsItWithoutExit) {
  Box("Ground", {0, -0.5f, 0}, glm::vec3(50.0f, 1.0f, 50.0f));
  Object& crate = Box("Crate", {0, 0.5f, 0}, glm::vec3(1.0f), Body::Dynamic);
  Log(crate, "c");
  Steps(2);
  // The two are already touching. Ignoring the pair now ends the contact silently: no exit event
  // arrives, and the crate, no longer held, sinks through the ground.
  Physics().IgnoreCollision(*crate.GetComponent<physics::Collider>(),
                            *world.Find("Ground")->GetComponent<physics::Collider>());
  trace.clear();
  Steps(30);
  EXPECT_TRUE(trace.empty());
  EXPECT_LT(crate.position().y, 0.0f);
}

// Gravity stays on, so the height would change without the constraint. The free axis still moves:
// 1 m/s for 20 steps is 0.4 m, above the bound of 0.3.
TEST_F(Bodies, FrozenAxesStayPut) {
  Object& o = Box("Crate", {0, 5, 0}, glm::vec3(1.0f), Body::Dynamic);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->constraints = physics::RigidbodyConstraints::FreezePositionY;
  rb->AddForce({1, 0, 0}, ForceMode::VelocityChange);
  Steps(20);
  EXPECT_FLOAT_EQ(o.position().y, 5.0f);
  EXPECT_GT(o.position().x, 0.3f);
}


// A collider below a turning parent reads its scale back from its world matrix, and those
// column lengths wobble in their last bits as the parent turns: that noise must not rebuild its
// shape (each rebuild drops the contacts the simulation keeps for its body), while a real change
// of size, sudden or slowly adding up, still does.
TEST_F(Bodies, ShapesAreRebuiltForRealSizeChangesOnly) {
  // Two chains are turned: a kinematic arm with a joint that carries two boxes, and a hull without
  // a body that carries a static wall. Colliders with and without a body are both covered that
  // way.
  Object& arm = world.CreateObject("Arm");
  arm.SetPosition({0, 4, 0});
  arm.SetLocalScale({1.7f, 0.6f, 2.3f});
  arm.AddComponent<Rigidbody>().isKinematic = true;
  Object& joint = world.CreateObject("Joint", &arm);
  joint.SetLocalScale({0.9f, 1.3f, 0.45f});
  joint.SetLocalEulerAngles({0, 0, 0});
  Box("Scoop", {1, 4, 0}, {1.1f, 0.7f, 1.9f}, Body::None, false, &joint);
  Box("ScoopZone", {-1, 4, 0}, {0.8f, 0.8f, 0.8f}, Body::None, true, &joint);
  Object& hull = world.CreateObject("Hull");
  hull.SetLocalScale({1.3f, 0.8f, 3.1f});
  Object& wall = Box("Wall", {0, 1, 5}, {2.0f, 1.0f, 0.5f}, Body::None, false, &hull);
  Steps(1);
  // One shape for each of the three boxes; arm, joint and hull have no collider. The counter keeps
  // running, so later counts are differences.
  ASSERT_EQ(Physics().shapesBuilt(), 3u);
  // Rows run in order on the same objects, and a change made in one stays for the next. The joint
  // and the arm lie above two boxes, so one write there rebuilds two shapes and the turning steps
  // after it none. The wall's own size concerns one shape.
  const struct {
    const char* change;
    std::function<void(int step)> write;  // before each of 200 steps, the parents turning
    uint64_t least, most;                 // shapes built meanwhile
  } cases[] = {
      {"only turning", [](int) {}, 0, 0},
      {"a child scaled by 1 %",
       [&](int i) {
         if (i == 0) joint.SetLocalScale({0.909f, 1.3f, 0.45f});
       },
       2, 2},
      {"a body scaled by half",
       [&](int i) {
         if (i == 0) arm.SetLocalScale({0.85f, 0.6f, 2.3f});
       },
       2, 2},
      {"a box's size",
       [&](int i) {
         if (i == 0) wall.GetComponent<physics::BoxCollider>()->size.x = 2.1f;
       },
       1, 1},
      // 2e-6 a step stays within the noise each step but adds up past it in a few steps.
      {"a scale creeping up", [&](int) { hull.SetLocalScale(hull.localScale() * 1.000002f); }, 20, 200},
  };
  float turn = 0;
  for (const auto& c : cases) {
    const uint64_t before = Physics().shapesBuilt();
    for (int i = 0; i < 200; ++i) {
      c.write(i);
      // Turning the roots only: the chains below keep their scales, so every change the sizes
      // read is rounding.
      turn += 0.37f;
      arm.SetLocalEulerAngles({0.9f * turn, turn, -0.6f * turn});
      hull.SetLocalEulerAngles({0, -1.7f * turn, 0.8f * turn});
      Steps(1);
    }
    const uint64_t built = Physics().shapesBuilt() - before;
    // For the creeping scale, 200 steps of 2e-6 add up to about 4e-4. Comparing with the previous
    // step alone would see noise each time and rebuild nothing; at least 20 rebuilds means the
    // drift is measured over several steps. The upper bound of 200 is one rebuild a step.
    EXPECT_GE(built, c.least) << c.change;
    EXPECT_LE(built, c.most) << c.change;
  }
}

}  // namespace
}  // namespace bw
