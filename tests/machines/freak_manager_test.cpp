// Machine control input: axis values to joint commands, and a level with one machine only.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "crane_rig.h"
#include "machines/FreakManager.h"
#include "platform/input/input.h"

namespace bw::game {
namespace {

TEST(AxisCommand, FullOrHalfDeflectionMovesAndTheDeadZoneDoesNot) {
  struct Case {
    float value;
    int expect;
  };
  const Case cases[] = {
      {1.0f, 1},    {0.99f, 1},  {0.9f, 1},   {0.5f, 1},
      {0.4999f, 0}, {0.0f, 0},   {-0.2f, 0},  {-0.4999f, 0},
      {-0.5f, -1},  {-0.9f, -1}, {-1.0f, -1}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FreakManager::AxisCommand(c.value), c.expect) << "axis " << c.value;
}

class FreakCrane : public test::CraneRig {
 protected:
  FreakCrane() {
    world.Service<input::InputService>();  // a new run: every axis at rest
    freak = &world.CreateObject("FreakManager").AddComponent<FreakManager>();
  }
  FreakManager* freak;
};

TEST_F(FreakCrane, ACraneAloneIsDrivenAndReleasingTheStickStopsItNextFrame) {
  freak->Crane = crane;  // no excavator in this level
  Begin();
  input::SetAxis("SCranRotateHor", 0.9f);
  input::SetAxis("SCranRotateVer", -1.0f);
  Steps(1);
  EXPECT_EQ(crane->StateRotatPart, 1);
  EXPECT_EQ(crane->StateScroll, -1);
  Steps(2);  // the commands written by a frame are seen by the next frame's physics step
  EXPECT_NEAR(SlewDeg(), 0.8f, 1e-4f);
  EXPECT_NEAR(TrolleyZ(), 19.8f, 1e-4f);
  input::SetAxis("SCranRotateHor", 0.0f);
  input::SetAxis("SCranRotateVer", -0.3f);
  Steps(1);
  EXPECT_EQ(crane->StateRotatPart, 0);
  EXPECT_EQ(crane->StateScroll, 0);
  EXPECT_FALSE(logs.Contains("neither"));
}

TEST_F(FreakCrane, NoMachineLinkedIsSaidOnceAndHarmless) {
  Begin();
  input::SetAxis("SCranRotateHor", 1.0f);
  Steps(3);
  EXPECT_EQ(logs.Count("neither excavator nor Crane is set"), 1);
  EXPECT_EQ(crane->StateRotatPart, 0);
}

TEST_F(FreakCrane, ADestroyedCraneIsSkipped) {
  freak->Crane = crane;
  Begin();
  world.Destroy(&crane->GetObject());
  input::SetAxis("SCranRotateHor", 1.0f);
  Steps(3);
  EXPECT_EQ(freak->Crane.Get(), nullptr);
  EXPECT_FALSE(logs.Contains("NullReference"));
}

}  // namespace
}  // namespace bw::game
