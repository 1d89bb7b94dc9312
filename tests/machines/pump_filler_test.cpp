// The filling pump: the level-9 introduction, the boom's five 5-second stages, the pour and the
// detection volume after it, the hold-button turning, MissionDone, and the mended fault (a
// start without a button still unfolds the boom).
#include "machines/PumpFiller.h"

#include <gtest/gtest.h>

#include "support/angles.h"
#include "support/level_frame.h"

namespace bw::game {
namespace {

using test::kFrame;

// Builds a pump with a five-segment boom, its panel and its detection volume. Tests call the
// pump's methods as the buttons would, then step frames and compare the scene with times counted
// from the pump's start or from the call.
class PumpLevel : public test::LevelFrameTest {
 protected:
  void Build(int level) {
    Prefs()._level = level;
    Object& root = BuildFrame();
    auto make = [&](const char* name, bool active, Object* parent = nullptr) {
      Object& o = world.CreateObject(name, parent ? parent : &root);
      o.SetActive(active);
      return &o;
    };
    panel = make("PumpPanel", false);
    startButton = make("btnStart", true, panel);
    turning = make("TurnButtons", false, panel);
    Object* pumpObject = make("Pump", true);
    base = make("Base", true, pumpObject);
    Object* parent = base;
    // Each segment becomes the child of the one before, so parts[0] sits on the base, parts[4] is
    // the tip, and turning one carries those further out.
    for (Object*& part : parts) parent = part = make("Part", true, parent);
    particles = make("Pour", false, parts[4]);
    detector = make("CollectionDetector", true);
    detectorBox = &detector->AddComponent<physics::BoxCollider>();
    detectorBox->isTrigger = true;
    // Starts disabled, so the pour test can see the moment the pump enables it.
    detectorBox->SetEnabled(false);

    pump = &pumpObject->AddComponent<PumpFiller>();
    pump->controls = turning;
    pump->controlsParent = panel;
    pump->basePart = base;
    // The part numbers fall towards the tip: parts[0] is part6 and parts[4] is part2. The tests go
    // by the array's order, which must also match that of kUnfolded.
    pump->part6 = parts[0];
    pump->part5 = parts[1];
    pump->part4 = parts[2];
    pump->part3 = parts[3];
    pump->part2 = parts[4];
    pump->fillingParticles = particles;
    pump->collectionDetector = detector;
    Frames(2);
    // Two frames have been stepped and the pump started in the first, so its start lies one frame
    // before the present time.
    startedAt = world.timeDouble() - kFrame;  // the pump started in the first stepped frame
  }
  void RunUntil(double from, double seconds) {
    while (world.timeDouble() < from + seconds - 1e-9) Frames(1);
  }
  // `k` runs from 0 at the base to 4 at the tip. The angles are local, so the turn of the segments
  // further in does not count.
  bool SegmentOut(int k) const {
    const glm::vec3 e = parts[k]->localEulerAngles();
    const glm::vec3 t = PumpFiller::kUnfolded[k];
    return test::SameAngle(e.x, t.x) && test::SameAngle(e.y, t.y) && test::SameAngle(e.z, t.z);
  }

  PumpFiller* pump;
  Object *panel, *startButton, *turning, *base, *particles, *detector;
  Object* parts[5];
  physics::BoxCollider* detectorBox;
  double startedAt = 0;
};

// The blink comes at 10 s and the panel, camera and briefing 1.5 s later, at 11.5 s. Each is
// checked one frame before and on its frame.
TEST_F(PumpLevel, LevelNineIntroducesThePumpAfterTenSeconds) {
  Build(9);
  RunUntil(startedAt, 10.0 - kFrame);
  EXPECT_FALSE(fade->activeSelf());
  Frames(1);
  EXPECT_TRUE(fade->activeSelf()) << "the blink at 10 s";
  RunUntil(startedAt, 11.5 - kFrame);
  EXPECT_FALSE(panel->activeSelf());
  Frames(1);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(camera->anchor.Get(), parts[4]) << "the camera on the boom's tip";
  EXPECT_EQ(story->text, "Press button to operate filling machinary");
  EXPECT_EQ(logs.Count("Briefing: Press button to operate filling machinary"), 1);
}

TEST_F(PumpLevel, OtherLevelsShowNothingOnTheirOwn) {
  Build(7);
  // Runs past 11.5 s, when level 9's introduction would have been complete.
  RunFor(15);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(fade->activeSelf());
  EXPECT_FALSE(logs.Contains("Briefing: Press button"));
}

class PumpStart : public PumpLevel, public testing::WithParamInterface<bool> {};

TEST_P(PumpStart, UnfoldsSegmentBySegmentThenPoursAndArmsTheVolume) {
  const bool withButton = GetParam();
  Build(7);
  panel->SetActive(true);
  const double start = world.timeDouble();
  // With no button to hide the pump only logs the fact; the stages below must keep the same times
  // in both runs.
  pump->StartFilling(withButton ? startButton : nullptr);
  EXPECT_EQ(startButton->activeSelf(), !withButton);
  EXPECT_EQ(logs.Contains("StartFilling was given no button to hide"), !withButton);
  // Stage k ends at 5 x (k + 1) s: the first segment is out at 5 s, the tip at 25 s. One frame
  // before each end the next segment must not have begun to turn.
  for (int k = 0; k < 5; ++k) {
    RunUntil(start, 5.0 * (k + 1) - kFrame);
    // The tip has no next segment, and parts[5] would be past the end of the array.
    if (k + 1 < 5) {
      EXPECT_TRUE(test::SameAngle(parts[k + 1]->localEulerAngles().z, 0.0f))
          << "segment " << k + 1 << " waits";
    }
    EXPECT_FALSE(turning->activeSelf()) << "no turning while the boom unfolds";
    Frames(1);
    EXPECT_TRUE(SegmentOut(k)) << "segment " << k << " at " << 5 * (k + 1) << " s";
  }
  EXPECT_EQ(logs.Count("Start Now"), 1);
  EXPECT_TRUE(turning->activeSelf());
  EXPECT_TRUE(particles->activeSelf());
  EXPECT_FALSE(detectorBox->enabled());
  // The boom is out and pouring at 25 s, and the volume follows 2 s later, at 27 s.
  RunUntil(start, 27.0 - kFrame);
  EXPECT_FALSE(detectorBox->enabled());
  Frames(1);
  EXPECT_TRUE(detectorBox->enabled()) << "the detection volume 2 s after the pour";
  pump->StartFilling(startButton);
  EXPECT_EQ(logs.Count("StartFilling ignored: the boom is out and pouring"), 1);
}
INSTANTIATE_TEST_SUITE_P(Button, PumpStart, testing::Bool(),
                         [](const auto& info) { return info.param ? "withButton" : "withoutButton"; });

TEST_F(PumpLevel, HoldButtonsTurnTheBaseAndRightWins) {
  Build(9);
  struct Step {
    bool left, right;
    float turned;  // degrees about the base's Y in one second
  };
  for (const Step s : {Step{true, false, 10.0f}, Step{false, true, -10.0f}, Step{true, true, -10.0f},
                       Step{false, false, 0.0f}}) {
    // A held button stays held until its Up call, so each step sets both sides and nothing carries
    // over from the step before.
    s.left ? pump->DownPointerLeft() : pump->UpPointerLeft();
    s.right ? pump->DownPointerRight() : pump->UpPointerRight();
    const float before = base->localEulerAngles().y;
    Frames(60);
    // The remainder folds the difference into -180 to 180 degrees: a turn from 0 to a reported 350
    // reads as -10.
    EXPECT_NEAR(std::remainder(base->localEulerAngles().y - before, 360.0f), s.turned, 1e-2f)
        << "left " << s.left << " right " << s.right;
  }
  pump->rotateSpeed = 30.0f;
  pump->DownPointerLeft();
  const float before = base->localEulerAngles().y;
  // 30 degrees a second for 13 s is 390, which folds to 30; a stop at 360 would read as 0. The
  // tolerance is wider because rounding adds up over 780 frames.
  Frames(60 * 13);  // 390 degrees: no limit on the angle
  EXPECT_NEAR(std::remainder(base->localEulerAngles().y - before, 360.0f), 30.0f, 0.05f);
}

TEST_F(PumpLevel, TheThirdMissionDoneCompletesTheLevel) {
  Build(9);
  pump->MissionDone();
  pump->MissionDone();
  EXPECT_FALSE(game->isCompleted);
  pump->MissionDone();
  EXPECT_TRUE(game->isCompleted);
  // A fourth report still raises the count but must not complete the level again.
  pump->MissionDone();
  EXPECT_EQ(pump->count, 4);
  EXPECT_EQ(logs.Count("Level Complete Fun"), 1) << "GameManager acts on the first report only";
}

}  // namespace
}  // namespace bw::game

#include "machines/pump_input_helpers.h"

namespace bw::game {
namespace {

// Only the heading around the axis matters: the nozzle is 6 higher than the target in each case,
// and the third still counts as aimed.
TEST(PumpAimHelper, HoldsTheButtonThatTurnsTheNozzleTowardsTheTarget) {
  struct Case {
    glm::vec3 nozzle, target;
    int turn;
  };
  const glm::vec3 axis{0.0f, 0.0f, -18.0f};
  for (const Case c : {
           // Headings are taken from the axis at z -18. The first target lies at (-8.7, 5) from
           // it, about -60 degrees. In the last case the nozzle is at about -174 and the target at
           // +174; the plain difference of 348 wraps to about -11, hence -1.
           Case{{0, 6, -8}, {-8.7f, 0, -13}, -1},  // heading 0 to -60: anticlockwise, "right"
           Case{{0, 6, -8}, {8.7f, 0, -13}, +1},   // to +60: "left"
           Case{{0, 6, -8}, {0.05f, 0, -8}, 0},    // within half a degree
           Case{{-1, 6, -28}, {1, 0, -28}, -1},    // behind the axis: the short way round
       }) {
    const PumpAimCommand got = PumpAim(axis, c.nozzle, c.target);
    EXPECT_EQ(got.turn, c.turn) << c.target.x << " " << c.target.z;
    EXPECT_EQ(got.aimed, c.turn == 0);
  }
}

}  // namespace
}  // namespace bw::game
