// Character movement: sliding, steps, slopes, flags, hits and triggers.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/core/math.h"

namespace bw {
namespace {

using physics::CharacterController;
using physics::CollisionFlags;
using Body = test::PhysicsTest::Body;

// Notes the name of what a controller runs into, one entry for each callback, so a test can
// compare the hits and their order.
class HitLog : public Component {
  BW_CLASS(HitLog)
 public:
  std::vector<std::string> hits;
  void OnControllerColliderHit(const physics::ControllerHit& h) override { hits.push_back(h.object->name()); }
};
void HitLog::Describe(reflect::ClassBuilder<HitLog>&) {}

class Characters : public test::PhysicsTest {
 protected:
  // A 2 m capsule of radius 0.5 centred on its object, standing on flat ground (top at 0).
  CharacterController& Walker(glm::vec3 at = {0, 1.08f, 0}) {
    // The default height of 1.08 puts the foot of the capsule 0.08 above the ground.
    Object& o = world.CreateObject("Walker");
    o.SetPosition(at);
    return o.AddComponent<CharacterController>();
  }
  void SetUp() override { Box("Ground", {0, -0.5f, 0}, glm::vec3(100.0f, 1.0f, 100.0f)); }
  // Walks +X in steps of 0.1 m with a little gravity of its own.
  void Walk(CharacterController& cc, int moves) {
    // The small downward part keeps the walker on the ground and settles it onto a step after it
    // has been lifted.
    for (int i = 0; i < moves; ++i) cc.Move({0.1f, -0.05f, 0});
  }
};

TEST_F(Characters, LandsOnTheGroundAndKeepsItsSkin) {
  auto& cc = Walker({0, 1.5f, 0});
  // The full move would end at 0.5; the sweep stops at the ground with the skin width left
  // between. Flags, grounded state and position are current when Move returns, with no step run in
  // between.
  const CollisionFlags f = cc.Move({0, -1, 0});
  EXPECT_EQ(f, CollisionFlags::Below);
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_NEAR(cc.GetObject().position().y, 1.0f + cc.skinWidth, 2e-3f);
  cc.Move({0, 2, 0});
  EXPECT_FALSE(cc.isGrounded());
}

TEST_F(Characters, StopsAtAWallAndSlidesAlongIt) {
  Box("Wall", {3, 2, 0}, glm::vec3(1.0f, 4.0f, 40.0f));
  auto& cc = Walker();
  auto& log = cc.GetObject().AddComponent<HitLog>();
  const CollisionFlags f = cc.Move({5, 0, 0});
  EXPECT_TRUE(physics::Has(f, CollisionFlags::Sides));
  // The wall's near face is at 3 - 0.5 = 2.5; the radius and the skin width come off that.
  EXPECT_NEAR(cc.GetObject().position().x, 2.5f - 0.5f - cc.skinWidth, 2e-3f);
  EXPECT_EQ(log.hits, (std::vector<std::string>{"Wall"}));
  // Already against the wall, the walker loses the x part of the move and keeps the z part in
  // full.
  cc.Move({5, 0, 5});
  EXPECT_NEAR(cc.GetObject().position().x, 2.5f - 0.5f - cc.skinWidth, 2e-3f);
  EXPECT_NEAR(cc.GetObject().position().z, 5.0f, 0.01f);
}

TEST_F(Characters, ClimbsStepsUpToTheStepOffset) {
  struct Case {
    const char* name;
    float height;
    bool climbs;
  };
  const Case cases[] = {{"low step", 0.2f, true}, {"just under", 0.28f, true}, {"too high", 0.5f, false}};
  for (const Case& c : cases) {
    // The step reaches from x = 2 to 4 and stands on the ground, so its top is at its height.
    Object& step =
        Box(std::string("Step ") + c.name, {3, c.height * 0.5f, 0}, glm::vec3(2.0f, c.height, 4.0f));
    auto& cc = Walker();
    Walk(cc, 30);  // to x = 3 if nothing stops it
    const glm::vec3 p = cc.GetObject().position();
    if (c.climbs) {
      EXPECT_NEAR(p.y, 1.0f + cc.skinWidth + c.height, 0.01f) << c.name;
      EXPECT_NEAR(p.x, 3.0f, 0.01f) << c.name;
    } else {
      EXPECT_NEAR(p.y, 1.0f + cc.skinWidth, 0.01f) << c.name;
      // Blocked by the step's face at x = 2, less the radius.
      EXPECT_LT(p.x, 2.0f - 0.5f) << c.name;
      EXPECT_TRUE(physics::Has(cc.collisionFlags(), CollisionFlags::Sides)) << c.name;
    }
    // The next case builds its step and walker in the same place, so both are removed and one step
    // is run before that.
    world.Destroy(&step);
    world.Destroy(&cc.GetObject());
    Steps(1);
  }
}

TEST_F(Characters, ClimbsSlopesUpToTheSlopeLimit) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case c : {Case{20, true}, Case{35, true}, Case{55, false}, Case{70, false}}) {
    // A ramp rising along +X from (2, 0, 0).
    const float t = glm::radians(c.degrees);
    const glm::vec3 along(std::cos(t), std::sin(t), 0), up(-std::sin(t), std::cos(t), 0);
    // The centre is found from the foot: half the thickness of 1 down from the surface and half
    // the length of 20 along it, so the top face starts at (2, 0, 0) whatever the angle. The rows
    // place the limit between 35 degrees, which is climbed, and 55, which is not.
    Object& ramp = Box("Ramp", glm::vec3(2, 0, 0) - up * 0.5f + along * 10.0f, glm::vec3(20.0f, 1.0f, 10.0f));
    ramp.SetEulerAngles({0, 0, c.degrees});
    auto& cc = Walker();
    Walk(cc, 60);  // 6 m of intent
    const glm::vec3 p = cc.GetObject().position();
    if (c.climbs) {
      // Of the 6 m walked, 2 lead to the ramp. The bound is the height gained 2 m further on, 1 +
      // 2 · tan(t), about 2.4 at 35 degrees.
      EXPECT_GT(p.y, 1.0f + 2.0f * std::tan(t)) << c.degrees;  // well up the ramp
      EXPECT_TRUE(cc.isGrounded()) << c.degrees;
    } else {
      // A little lift at the foot is allowed, 0.35 above standing height, but no progress up the
      // ramp.
      EXPECT_LT(p.y, 1.0f + cc.skinWidth + 0.35f) << c.degrees;
      EXPECT_LT(p.x, 2.5f) << c.degrees;
    }
    world.Destroy(&ramp);
    world.Destroy(&cc.GetObject());
    Steps(1);
  }
}

// The walker counts as a kinematic body for the trigger, yet neither it nor the crate that lands
// on it hears of a collision: the exact trace at the end would show such an event from the first
// 30 steps.
TEST_F(Characters, TriggersLikeAKinematicBodyWithoutCollisionEvents) {
  Object& zone = Box("Zone", {5, 1, 0}, glm::vec3(2.0f), Body::None, true);
  Log(zone, "zone");
  auto& cc = Walker();
  Log(cc.GetObject(), "walker");
  Object& crate = Box("Crate", {0, 2.8f, 0}, glm::vec3(1.0f), Body::Dynamic);  // falls on the walker
  Log(crate, "crate");
  Steps(30);
  EXPECT_GT(crate.position().y, 2.0f);                     // held up by the capsule
  EXPECT_NEAR(cc.GetObject().position().y, 1.08f, 1e-4f);  // never pushed
  // The zone spans x = 4 to 6. The move ends inside it, but the events wait for the step that
  // follows, number 31.
  cc.Move({5, 0, 0});
  Steps(1);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"zone:TriggerEnter(Walker)@31", "walker:TriggerEnter(Zone)@31"}));
}

TEST_F(Characters, InactiveControllerDoesNotMove) {
  auto& cc = Walker();
  cc.GetObject().SetActive(false);
  // A call on an inactive object returns no flags, leaves the position alone and logs a line with
  // the object's name.
  EXPECT_EQ(cc.Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_FLOAT_EQ(cc.GetObject().position().x, 0.0f);
  EXPECT_TRUE(logs.Contains("CharacterController.Move: 'Walker' is not active"));
}

}  // namespace
}  // namespace bw
