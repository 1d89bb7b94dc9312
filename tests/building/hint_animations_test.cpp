// Hint and pointer animations: their loop timing on the tween engine at 60 frames per second,
// the fixes that read the object before the loops start, wrap the scroll and spin, and stop the
// loops when the object is deactivated.
#include <cmath>

#include "building/AnimatObjects.h"
#include "building/Level3HandAnimation.h"
#include "building/MoveOfset.h"
#include "building/Ponit.h"
#include "building/Rotate.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

using render::Material;
using render::MeshRenderer;

class HintTest : public test::WorldTest {
 protected:
  Material& Mat(const char* name) { return render::MaterialLibrary::Of(world).Define(name); }
  int LiveTweens() { return world.Service<tween::TweenSystem>().ActiveCount(); }
  /// A blinking marker with its renderer on "Start" and the two blink materials.
  AnimatObjects& Marker(glm::vec3 scale = glm::vec3(1.0f)) {
    Object& o = world.CreateObject("Marker");
    o.SetLocalScale(scale);
    o.AddComponent<MeshRenderer>().SetSharedMaterial(&Mat("Start"));
    auto& a = o.AddComponent<AnimatObjects>();
    a.mat1 = &Mat("One");
    a.mat2 = &Mat("Two");
    return a;
  }
  static std::string Shown(const AnimatObjects& a) {
    const Material* m = a.GetObject().GetComponent<MeshRenderer>()->sharedMaterial();
    return m ? m->name : "";
  }
};

// The script starts at frame 0 (delta 0); a tween started in a completion callback first advances
// in the next frame, so every 0.2 s step of a chain takes exactly 12 frames.
TEST_F(HintTest, BlinkAlternatesEveryTwelveFrames) {
  AnimatObjects& a = Marker();
  struct Row {
    int frame;
    const char* shown;
  };
  const Row rows[] = {{0, "Start"}, {11, "Start"}, {12, "Two"}, {23, "Two"},  {24, "One"},
                      {35, "One"},  {36, "Two"},   {48, "One"}, {119, "Two"}, {120, "One"}};
  int frame = -1;
  for (const Row& r : rows) {
    Frames(r.frame - frame);
    frame = r.frame;
    EXPECT_EQ(Shown(a), r.shown) << "frame " << r.frame;
  }
}

TEST_F(HintTest, BlinkClearedEndsOnTheFirstMaterial) {
  AnimatObjects& a = Marker();
  Frames(13);  // frame 12 showed mat2
  a.blinking = false;
  Frames(30);
  EXPECT_EQ(Shown(a), "One");
  EXPECT_EQ(LiveTweens(), 0);
}

TEST_F(HintTest, BlinkTimerKeepsTheObjectsOwnScale) {
  // A marker scaled (2, 3, 4): the timer tween must not pull it towards the default (1, 1, 1).
  AnimatObjects& a = Marker({2.0f, 3.0f, 4.0f});
  for (int f = 0; f < 40; ++f) {
    Frames(1);
    ASSERT_EQ(a.GetObject().localScale(), glm::vec3(2.0f, 3.0f, 4.0f)) << "frame " << f;
  }
  EXPECT_EQ(a.xValue, 2.0f);
  EXPECT_EQ(a.zValue, 4.0f);
}

TEST_F(HintTest, AllSwitchesOffOnlyReadsScaleAndRenderer) {
  AnimatObjects& a = Marker({0.5f, 0.5f, 0.5f});
  a.blinking = false;
  Frames(30);
  EXPECT_EQ(LiveTweens(), 0);
  EXPECT_EQ(a.yValue, 0.5f);
  EXPECT_EQ(a.blinkObject.Get(), a.GetObject().GetComponent<MeshRenderer>());
  EXPECT_EQ(Shown(a), "Start");
}

TEST_F(HintTest, PulseAndBobFollowTheirChains) {
  AnimatObjects& a = Marker();
  a.blinking = false;
  Object& area = world.CreateObject("Area");
  area.SetLocalScale(glm::vec3(0.8f));
  Object& bob = world.CreateObject("Bob");
  a.animatPointingArea = true;
  a.animateArea = &area;
  a.animatUpDown = true;
  a.animateObject = &bob;

  // Pulse: scale 1 at frame 12, 0.8 at 24, 1 at 36. Bob: 0.44 at frame 90 (1.5 s), then one
  // frame later the zero-length tween puts it at 0 and the next rise starts.
  struct Row {
    int frame;
    float scale;
    float y;  // negative: only "above 0 and below 0.44"
  };
  const Row rows[] = {{12, 1.0f, -1}, {24, 0.8f, -1}, {36, 1.0f, -1},   {90, -1, 0.44f},
                      {91, -1, 0.0f}, {92, -1, -1},   {181, -1, 0.44f}, {182, -1, 0.0f}};
  int frame = -1;
  float lastY = 0.0f;
  for (const Row& r : rows) {
    while (frame < r.frame) {
      Frames(1);
      ++frame;
      const float y = bob.localPosition().y;
      // The bob never comes down smoothly: it rises, then snaps to exactly 0.
      ASSERT_TRUE(y >= lastY || y == 0.0f) << "frame " << frame << " y " << y;
      lastY = y;
    }
    if (r.scale >= 0) {
      EXPECT_FLOAT_EQ(area.localScale().x, r.scale) << "frame " << r.frame;
    }
    if (r.y >= 0) {
      EXPECT_FLOAT_EQ(bob.localPosition().y, r.y) << "frame " << r.frame;
    } else if (r.scale < 0) {
      EXPECT_TRUE(bob.localPosition().y > 0.0f && bob.localPosition().y < 0.44f) << "frame " << r.frame;
    }
  }
}

TEST_F(HintTest, DeactivationStopsTheLoopsAndActivationRestartsThem) {
  AnimatObjects& a = Marker();
  Object& area = world.CreateObject("Area");
  a.animatPointingArea = true;
  a.animateArea = &area;
  Frames(13);
  ASSERT_EQ(Shown(a), "Two");
  ASSERT_GT(LiveTweens(), 0);

  a.GetObject().SetActive(false);
  EXPECT_EQ(LiveTweens(), 0);  // tweens would run on an inactive object: the hint kills them
  const glm::vec3 areaScale = area.localScale();
  Frames(60);
  EXPECT_EQ(Shown(a), "Two");
  EXPECT_EQ(area.localScale(), areaScale);

  a.GetObject().SetActive(true);
  Frames(12);  // the restarted blink shows mat2 after its first 0.2 s step
  EXPECT_EQ(LiveTweens(), 2);
  Frames(12);
  EXPECT_EQ(Shown(a), "One");
}

class HandTest : public HintTest {
 protected:
  void SetUp() override {
    Object& points = world.CreateObject("Points");
    for (int i = 0; i < 4; ++i) {
      Object& p = world.CreateObject("pos" + std::to_string(i + 1), &points);
      p.SetPosition({10.0f * (i + 1), 0.0f, 0.0f});
      pos[i] = &p;
    }
    handObject = &world.CreateObject("Hand");
    anim = &world.CreateObject("HandHint").AddComponent<Level3HandAnimation>();
    anim->hand = handObject;
    anim->pos1 = pos[0];
    anim->pos2 = pos[1];
    anim->pos3 = pos[2];
    anim->pos4 = pos[3];
  }
  Object* pos[4] = {};
  Object* handObject = nullptr;
  Level3HandAnimation* anim = nullptr;
};

// Each glide is 30 frames; the jump back is a zero-length tween that lands one frame later, so a
// cycle takes 121 frames and the hand hides at frame 8 × 121 = 968 (16.13 s).
TEST_F(HandTest, GlidesThroughTheFourPointsEightTimesThenHides) {
  struct Row {
    int frame;
    int at;  // 1 to 4: at that point; 0: between points
    int cycles;
    bool shown;
  };
  const Row rows[] = {{15, 0, 0, true},  {30, 1, 0, true},  {60, 2, 0, true},  {90, 3, 0, true},
                      {120, 4, 0, true}, {121, 1, 1, true}, {151, 1, 1, true}, {181, 2, 1, true},
                      {847, 1, 7, true}, {967, 4, 7, true}, {968, 1, 8, false}};
  int frame = -1;
  for (const Row& r : rows) {
    Frames(r.frame - frame);
    frame = r.frame;
    const glm::vec3 p = handObject->position();
    if (r.at > 0)
      EXPECT_NEAR(glm::distance(p, pos[r.at - 1]->position()), 0.0f, 1e-4f) << "frame " << r.frame;
    else
      EXPECT_NEAR(p.x, 5.0f, 1e-4f) << "frame " << r.frame;  // linear: half way to pos1
    EXPECT_EQ(anim->counter, r.cycles) << "frame " << r.frame;
    EXPECT_EQ(handObject->activeSelf(), r.shown) << "frame " << r.frame;
  }
  Frames(200);
  EXPECT_EQ(anim->counter, 8);
  EXPECT_EQ(LiveTweens(), 0);
}

TEST_F(HandTest, StopsWhenItsObjectIsDeactivated) {
  Frames(45);
  anim->GetObject().SetActive(false);
  EXPECT_EQ(LiveTweens(), 0);
  const glm::vec3 held = handObject->position();
  Frames(120);
  EXPECT_EQ(handObject->position(), held);
  EXPECT_EQ(anim->counter, 0);
  anim->GetObject().SetActive(true);  // a fresh cycle from pos1
  Frames(30);
  EXPECT_NEAR(glm::distance(handObject->position(), pos[0]->position()), 0.0f, 1e-4f);
}

TEST_F(HandTest, MissingPointStopsWithALogLine) {
  anim->pos3 = nullptr;
  Frames(100);
  EXPECT_TRUE(logs.Contains("Level3HandAnimation: pos3 is not set"));
  EXPECT_EQ(LiveTweens(), 0);
}

TEST(MoveOfsetWrap, OffsetIsTheFractionOfTimeTimesSpeed) {
  struct Case {
    double seconds;
    float speed;
    float offset;
  };
  const Case cases[] = {
      {0.0, 0.5f, 0.0f},
      {1.0, 0.5f, 0.5f},
      {2.0, 0.5f, 0.0f},
      {2.5, 0.5f, 0.25f},
      {1.0, -0.25f, 0.75f},     // scrolling the other way stays in [0, 1)
      {1e6 + 0.2, 0.5f, 0.1f},  // after 11 days the fraction is still exact
      {86400.0 * 3 + 0.6, 1.0f, 0.6f},
  };
  for (const Case& c : cases) {
    const float got = MoveOfset::OffsetAt(c.seconds, c.speed);
    EXPECT_NEAR(got, c.offset, 1e-5f) << c.seconds << " s at " << c.speed;
    EXPECT_TRUE(got >= 0.0f && got < 1.0f);
  }
}

TEST_F(HintTest, MoveOfsetScrollsItsOwnMaterialCopy) {
  Material& water = Mat("Water");
  Object& o = world.CreateObject("Stream");
  auto& r = o.AddComponent<MeshRenderer>();
  r.SetSharedMaterial(&water);
  o.AddComponent<MoveOfset>();
  RunFor(1.0);
  EXPECT_NEAR(r.sharedMaterial()->mainTextureOffset.x, 0.5f, 1e-5f);
  EXPECT_EQ(r.sharedMaterial()->mainTextureOffset.y, 0.0f);
  EXPECT_EQ(water.mainTextureOffset, glm::vec2(0.0f));  // the shared material is not scrolled
  RunFor(1.5);
  EXPECT_NEAR(r.sharedMaterial()->mainTextureOffset.x, 0.25f, 1e-5f);  // 2.5 s × 0.5, wrapped
}

TEST_F(HintTest, RotateSpinsAHundredDegreesASecondAndWraps) {
  Object& o = world.CreateObject("Fan");
  o.SetEulerAngles({10.0f, 350.0f, 0.0f});
  auto& spin = o.AddComponent<Rotate>();
  struct Row {
    double untilSec;
    float y;
  };
  const Row rows[] = {{1.0, 90.0f}, {3.0, 290.0f}, {40.0, 30.0f}};  // 350 + 100 t, modulo 360
  for (const Row& r : rows) {
    RunFor(r.untilSec - world.timeDouble());
    EXPECT_NEAR(spin.angle.y, r.y, 1e-2f) << r.untilSec << " s";
    EXPECT_TRUE(spin.angle.y >= 0.0f && spin.angle.y < 360.0f);
    EXPECT_NEAR(o.eulerAngles().y, r.y, 1e-2f);
    EXPECT_NEAR(o.eulerAngles().x, 10.0f, 1e-3f);
  }
}

TEST_F(HintTest, PonitClearsItsFlagAtStart) {
  auto& p = world.CreateObject("Spot").AddComponent<Ponit>();
  p.Assigned = true;
  Frames(1);
  EXPECT_FALSE(p.Assigned);
}

}  // namespace
}  // namespace bw::game
