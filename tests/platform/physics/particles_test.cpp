// Particle systems: emission, the live cap, and collisions reported once per pair per frame.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/core/random.h"

namespace bw {
namespace {

using physics::ParticleSystem;
using Body = test::PhysicsTest::Body;

class Particles : public test::PhysicsTest {
 protected:
  void SetUp() override { random::Seed(7); }
  // A pour pointing straight down from `at`.
  ParticleSystem& Pour(glm::vec3 at) {
    Object& o = world.CreateObject("Pour");
    o.SetPosition(at);
    o.SetEulerAngles({90, 0, 0});  // forward (+Z) turned to face down
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.rate = 100;
    ps.speed = 2;
    return ps;
  }
};

// Counts each side's callbacks per frame.
TEST_F(Particles, CollisionsReachBothSidesOncePerFramePerCollider) {
  Box("UpComing", {0, 0, 0}, glm::vec3(4.0f, 1.0f, 4.0f));
  Box("Mist", {0, 2, 0}, glm::vec3(4.0f, 1.0f, 4.0f), Body::None, true);  // triggers are never hit
  auto& ps = Pour({0, 4, 0});
  Log(ps.GetObject(), "pour");
  Log(*world.Find("UpComing"), "surface");
  Log(*world.Find("Mist"), "mist");
  int framesWithHits = 0;
  for (int frame = 0; frame < 120; ++frame) {
    trace.clear();
    world.Step(1.0 / 60.0);
    int pour = 0, surface = 0;
    for (const auto& e : trace) {
      if (e.rfind("pour:Particle(UpComing)", 0) == 0) ++pour;
      if (e.rfind("surface:Particle(Pour)", 0) == 0) ++surface;
      EXPECT_EQ(e.find("Mist"), std::string::npos) << e;
      EXPECT_EQ(e.find("mist:"), std::string::npos) << e;
    }
    EXPECT_LE(pour, 1);
    EXPECT_EQ(pour, surface);
    framesWithHits += pour;
  }
  EXPECT_GT(framesWithHits, 60);  // the pour lands within the first second and keeps landing
  for (glm::vec3 p : ps.Positions()) EXPECT_GT(p.y, 0.5f - 1e-3f);  // none passed through
}

TEST_F(Particles, EmissionCapStopAndTimeScaleZero) {
  auto& ps = Pour({0, 50, 0});
  ps.rate = 10000;
  ps.lifetime = 5;
  for (int i = 0; i < 3; ++i) world.Step(1.0 / 60.0);  // the first frame has no time
  EXPECT_EQ(ps.particleCount(), ps.maxParticles);
  ps.Stop();
  EXPECT_FALSE(ps.isPlaying());
  ps.Clear();
  world.Step(1.0 / 60.0);
  EXPECT_EQ(ps.particleCount(), 0);
  ps.Play();
  world.SetTimeScale(0);
  world.Step(1.0 / 60.0);
  EXPECT_EQ(ps.particleCount(), 0);  // nothing moves or starts at time scale 0
  world.SetTimeScale(1);
  ps.GetObject().SetActive(false);
  ps.GetObject().SetActive(true);  // becoming active plays afresh
  world.Step(1.0 / 60.0);
  EXPECT_GT(ps.particleCount(), 0);
  EXPECT_TRUE(ps.isPlaying());
}

TEST_F(Particles, NonLoopingSystemStopsAfterItsDuration) {
  auto& ps = Pour({0, 50, 0});
  ps.looping = false;
  ps.duration = 0.5f;
  ps.rate = 60;
  ps.lifetime = 10;
  ps.Play();
  for (int i = 0; i < 60; ++i) world.Step(1.0 / 60.0);
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_NEAR(ps.particleCount(), 30, 1);
}

}  // namespace
}  // namespace bw
