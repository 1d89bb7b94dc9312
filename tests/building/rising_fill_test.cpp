// The rising fill: a stream's first particle on "UpComing" raises it to the level's full height
// and counts one item when the rise ends; the detection volume pushes a surface from local
// height 8. Mended faults: one rise and one item however many particles or streams hit the
// surface; the push never passes the full height and stops when the surface has left the
// volume or lost its collider.
#include <gtest/gtest.h>

#include "building/CollisionDetector.h"
#include "building/RisingFill.h"
#include "building/SandParticles.h"
#include "flow/ProgressBar.h"
#include "platform/physics/physics.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

class FillLevel : public test::GameTest {
 protected:
  // A level root with its bar, a pit base with its surface ("UpComing", a kinematic box, at
  // `startY` local), and the ground the stream misses on. Two streams with SandParticles.
  void Build(int level, float startY) {
    if (root) {  // a fresh level in place of the last one
      world.Destroy(root);
      Frames(1);
    }
    Prefs()._level = level;
    root = &world.CreateObject("Level");
    bar = &root->AddComponent<ProgressBar>();
    bar->totalObjects = 6;
    pitBase = &world.CreateObject("PitBase", root);
    pitBase->SetPosition({0.0f, -startY, 0.0f});  // the surface starts at world Y 0
    surface = &world.CreateObject("UpComing", pitBase);
    surface->SetLocalPosition({0.0f, startY, 0.0f});
    surface->AddComponent<physics::Rigidbody>().isKinematic = true;
    surfaceBox = &surface->AddComponent<physics::BoxCollider>();
    surfaceBox->size = {2.5f, 0.3f, 2.5f};
    ground = &world.CreateObject("Sand", root);
    ground->SetPosition({20.0f, -0.5f, 0.0f});
    ground->AddComponent<physics::BoxCollider>().size = {10.0f, 1.0f, 10.0f};
    for (int i = 0; i < 2; ++i) {
      Object& s = world.CreateObject(i ? "PourB" : "PourA", root);
      streams[i] = &s.AddComponent<SandParticles>();
    }
    Frames(2);
  }
  // Pours real particles from `count` streams 4 m above the surface (at x), for the game time given.
  void Pour(int count, float x, double seconds) {
    for (int i = 0; i < count; ++i) {
      Object& s = streams[i]->GetObject();
      s.SetPosition({x + 0.3f * static_cast<float>(i), 4.0f, 0.0f});
      s.SetEulerAngles({90.0f, 0.0f, 0.0f});  // the cone points down
      auto& p = s.AddComponent<physics::ParticleSystem>();
      p.rate = 200;
      p.speed = 2;
    }
    RunFor(seconds);
  }
  float SurfaceY() const { return surface->localPosition().y; }

  Object* root = nullptr;
  ProgressBar* bar;
  Object *pitBase, *surface, *ground;
  physics::BoxCollider* surfaceBox;
  SandParticles* streams[2];
};

TEST_F(FillLevel, TheFirstHitRaisesTheSurfaceToItsLevelsHeightAndCountsOneItem) {
  struct Case {
    int level;
    float startY;
  };
  for (const Case c : {Case{7, 6.84f}, Case{9, 9.0f}}) {
    SCOPED_TRACE(c.level);
    Build(c.level, c.startY);
    const FillRise rise = *FillRiseFor(c.level);
    const double start = world.timeDouble();
    streams[0]->OnParticleCollision(*surface);
    EXPECT_EQ(logs.Count("Collision with: UpComing"), 1);
    Frames(1);
    EXPECT_EQ(surface->GetComponent<physics::BoxCollider>(), nullptr) << "later particles pass";
    while (world.timeDouble() < start + rise.sec - 1e-9) Frames(1);
    EXPECT_FLOAT_EQ(SurfaceY(), rise.fullY);
    EXPECT_EQ(bar->currCount, 1) << "counted when the rise ends";
    logs.Clear();
  }
}

TEST_F(FillLevel, ManyParticlesAndTwoStreamsRaiseTheSurfaceOnceAndCountOnce) {
  Build(9, 9.0f);
  streams[0]->OnParticleCollision(*surface);  // two streams in the same frame, before the
  streams[1]->OnParticleCollision(*surface);  // collider has left at the frame's end
  Pour(2, 0.0f, 20);                          // then a real pour from both for 20 s
  EXPECT_FLOAT_EQ(SurfaceY(), 10.0f);
  EXPECT_EQ(bar->currCount, 1);
}

TEST_F(FillLevel, ARealPourOnTheSurfaceFillsIt) {
  Build(9, 9.0f);
  Pour(1, 0.0f, 16);
  EXPECT_TRUE(logs.Contains("Collision with: UpComing"));
  EXPECT_FLOAT_EQ(SurfaceY(), 10.0f);
  EXPECT_EQ(bar->currCount, 1);
}

TEST_F(FillLevel, HitsElsewhereOrInOtherLevelsOnlyLog) {
  Build(5, 9.0f);
  streams[0]->OnParticleCollision(*surface);
  Build(9, 9.0f);     // a second level root: this surface and bar are the ones looked at
  Pour(1, 20.0f, 3);  // on the sand beside the pit
  EXPECT_TRUE(logs.Contains("Collision with: Sand"));
  EXPECT_LE(logs.Count("Collision with: Sand"), 2) << "a line when the stream begins to hit, not per frame";
  EXPECT_EQ(SurfaceY(), 9.0f);
  EXPECT_NE(surface->GetComponent<physics::BoxCollider>(), nullptr);
  EXPECT_EQ(bar->currCount, 0);
}

class DetectorLevel : public FillLevel {
 protected:
  // A switched-on detection volume 4 m tall around the pit's surface heights 7 to 11.
  void BuildDetector(int level, float startY) {
    Build(level, startY);
    Object& d = world.CreateObject("CollectionDetector", root);
    d.SetPosition({0.0f, pitBase->position().y + 9.0f, 0.0f});
    auto& box = d.AddComponent<physics::BoxCollider>();
    box.isTrigger = true;
    box.size = {4.0f, 4.0f, 4.0f};
    detector = &d.AddComponent<CollisionDetector>();
    Frames(2);
  }
  CollisionDetector* detector;
};

TEST_F(DetectorLevel, PushesFromHeightEightAtTenMetresASecondUpToTheFullHeight) {
  BuildDetector(9, 7.9f);
  RunFor(1);
  EXPECT_TRUE(detector->moveUp);
  EXPECT_FLOAT_EQ(SurfaceY(), 7.9f) << "below 8 it is left alone";
  surface->SetLocalPosition({0.0f, 8.0f, 0.0f});
  Frames(1);
  const float y0 = SurfaceY();
  Frames(6);
  EXPECT_NEAR(SurfaceY() - y0, 1.0f, 1e-3f) << "10 m/s";
  RunFor(2);
  EXPECT_FLOAT_EQ(SurfaceY(), 10.0f) << "never above the level's full height";
}

TEST_F(DetectorLevel, StopsWhenTheSurfaceLeavesOrLosesItsCollider) {
  BuildDetector(9, 8.0f);
  RunFor(0.05);
  ASSERT_TRUE(detector->moveUp);
  world.Destroy(surfaceBox);
  Frames(1);
  const float y = SurfaceY();
  RunFor(0.5);
  EXPECT_EQ(SurfaceY(), y);
  EXPECT_FALSE(detector->moveUp);
  EXPECT_EQ(detector->upCommingObject.Get(), nullptr);

  BuildDetector(9, 8.0f);  // a fresh level: this time the surface is carried out of the volume
  RunFor(0.05);
  ASSERT_TRUE(detector->moveUp);
  pitBase->SetPosition(pitBase->position() + glm::vec3(10.0f, 0.0f, 0.0f));
  RunFor(0.1);
  EXPECT_FALSE(detector->moveUp);
  const float out = SurfaceY();
  RunFor(0.5);
  EXPECT_EQ(SurfaceY(), out);
}

TEST_F(DetectorLevel, LevelsWithoutAFillAreNotPushed) {
  BuildDetector(4, 8.5f);
  RunFor(1);
  EXPECT_FLOAT_EQ(SurfaceY(), 8.5f);
}

}  // namespace
}  // namespace bw::game
