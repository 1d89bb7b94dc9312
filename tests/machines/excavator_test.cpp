// The excavator: joints against their limits, the bucket's pick and dump poses, what fills
// the bucket, the three heaps and the hand-off to the loader, solid loads, a zone that goes
// while the bucket is in it, the fall off the world and the track textures.
#include <gtest/gtest.h>

#include "support/angles.h"

#include <cmath>

#include "excavator_rig.h"
#include "machines/Highlight.h"
#include "platform/audio/audio.h"

namespace bw::game {
namespace {

using test::ExcavatorRig;

using test::SameAngle;

// ---- joints --------------------------------------------------------------------------------

struct JointCase {
  const char* name;
  int joint;  // 0 swing, 1 boom, 2 arm, 3 bucket
  // Degrees, signed. The value goes in before the first frame and replaces whatever local rotation
  // the rig gave the part.
  float startDeg;
  // +1 and -1 turn the joint one step per physics step. 0 and other values such as 2 leave it
  // still.
  int command;
  // Angle after a single step, which may lie past the limit: 169.5 + 0.8 gives 170.3 for the
  // swing.
  float expectDeg;
};
class ExcavatorJoint : public ExcavatorRig, public ::testing::WithParamInterface<JointCase> {};

// The limit is checked on the angle before the turn, and the result is not clamped. A joint just
// inside its limit therefore takes one whole step and overshoots, while one already on the limit
// holds. Each case runs one commanded step and compares the angle with the expected one.
TEST_P(ExcavatorJoint, StepsOnlyInsideLimitsTestedOnTheAngleBeforeTheStep) {
  const JointCase& c = GetParam();
  Object* parts[] = {body, boom, arm, bucket};
  // Index into the Euler angles: the swing turns about y (1), the boom, arm and bucket about z
  // (2).
  const int axis = c.joint == 0 ? 1 : 2;
  glm::vec3 e(0.0f);
  e[axis] = c.startDeg;
  parts[c.joint]->SetLocalEulerAngles(e);
  Begin();
  // Same order as `parts`, so that `c.joint` picks a part and its own command together.
  int* commands[] = {&excavator->StateBody, &excavator->StateLBow, &excavator->StateArm,
                     &excavator->StateHand};
  *commands[c.joint] = c.command;
  // One frame is one physics step, so the joint turns at most once before it is read.
  Frame();
  EXPECT_TRUE(SameAngle(parts[c.joint]->localEulerAngles()[axis], c.expectDeg));
  // Looks at the other one of y and z: z for the swing, y for the remaining joints.
  EXPECT_NEAR(parts[c.joint]->localEulerAngles()[axis == 1 ? 2 : 1], 0.0f, 1e-3f)
      << "only the joint's axis turns";
  if (c.joint == 3) {
    EXPECT_TRUE(SameAngle(excavator->angle, c.startDeg)) << "angle keeps the reading before the step";
  }
}

// The cases fix the step sizes as well as the limits: 0.8 degrees for the swing, 0.6 for the boom,
// 0.4 for the arm and 2 for the bucket. Each joint has cases on a limit and just inside one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExcavatorJoint,
    ::testing::Values(
        JointCase{"swingRight", 0, 10, +1, 10.8f}, JointCase{"swingLeftThroughZero", 0, 0.4f, -1, -0.4f},
        JointCase{"swingAtUpperHolds", 0, 170, +1, 170},
        JointCase{"swingJustBelowUpperOvershoots", 0, 169.5f, +1, 170.3f},
        JointCase{"swingAtLowerHolds", 0, -170, -1, -170}, JointCase{"boomUp", 1, 0, +1, 0.6f},
        JointCase{"boomAtUpperHolds", 1, 35, +1, 35},
        JointCase{"boomJustBelowUpperOvershoots", 1, 34.9f, +1, 35.5f},
        JointCase{"boomAtLowerHolds", 1, -35, -1, -35}, JointCase{"armDown", 2, 0, -1, -0.4f},
        JointCase{"armAtUpperHolds", 2, 40, +1, 40}, JointCase{"armAtLowerHolds", 2, -60, -1, -60},
        JointCase{"armJustAboveLowerOvershoots", 2, -59.9f, -1, -60.3f},
        JointCase{"bucketCurls", 3, 90, -1, 88}, JointCase{"bucketAtUpperHolds", 3, 110, +1, 110},
        JointCase{"bucketJustBelowUpperOvershoots", 3, 109, +1, 111},
        JointCase{"bucketAtLowerHolds", 3, -20, -1, -20},
        JointCase{"bucketJustAboveLowerOvershoots", 3, -19, -1, -21},
        JointCase{"noCommandStill", 3, 90, 0, 90}, JointCase{"otherValuesAreNoCommand", 1, 10, 2, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExcavatorRig, AJointSteppedAcrossManyStepsStaysOnItsGrid) {
  // 15 steps of -2 from 90 end on 60 exactly: still not the pick pose. The 16th step turns
  // from 60 without it; the 17th, from 58, takes it.
  Begin();
  excavator->StateHand = -1;
  // 90 - 15 * 2 = 60. The angle tested before the fifteenth turn was 62.
  Steps(15);
  EXPECT_NEAR(BucketDeg(), 60.0f, 1e-3f);
  Frame();
  EXPECT_FALSE(excavator->pickNow);
  // This turn starts from 58, which is below 60, so it sets the pick pose and ends on 56.
  Frame();
  EXPECT_TRUE(excavator->pickNow);
  EXPECT_NEAR(BucketDeg(), 56.0f, 1e-3f);
}

// ---- bucket poses --------------------------------------------------------------------------

TEST_F(ExcavatorRig, BucketPosesFollowTheAngleBeforeATurnThatHappened) {
  struct Case {
    const char* name;
    float startDeg;
    int command;
    // The flags before the turn are the opposite of the pose the command aims for. A pose that is
    // taken shows as both flags swapping, and a pose that is refused shows as both staying.
    bool pickBefore, dropBefore;
    bool pick, drop;
  };
  const Case cases[] = {
      {"curledBelow60TakesThePickPose", 59, -1, false, true, true, false},
      {"curledFromExactly60DoesNot", 60, -1, false, true, false, true},
      {"openedAbove60TakesTheDumpPose", 61, +1, true, false, false, true},
      {"openedFromExactly60DoesNot", 60, +1, true, false, true, false},
      {"atTheLowerLimitNoTurnKeepsFlags", -20, -1, false, true, false, true},
      {"atTheUpperLimitNoTurnKeepsFlags", 110, +1, true, false, true, false},
      {"heldStillKeepsFlags", 30, 0, false, true, false, true},
  };
  Begin();
  // The cases share one rig, so each writes its own angle, flags and command before its single
  // frame.
  for (const Case& c : cases) {
    bucket->SetLocalEulerAngles({0.0f, 0.0f, c.startDeg});
    excavator->pickNow = c.pickBefore;
    excavator->dropNow = c.dropBefore;
    excavator->StateHand = c.command;
    Frame();
    excavator->StateHand = 0;
    EXPECT_EQ(excavator->pickNow, c.pick) << c.name;
    EXPECT_EQ(excavator->dropNow, c.drop) << c.name;
  }
}

// ---- scooping and dumping ------------------------------------------------------------------

TEST_F(ExcavatorRig, ThreeScoopsFillThreeHeapsAndTheThirdHandsOverOneAndAHalfSecondsLater) {
  Begin();
  EXPECT_TRUE(panel->activeSelf()) << "the panel shows at start";
  // The pile starts at a local y of -2.75 and sinks 0.7 with each scoop: -3.45, -4.15, -4.85.
  const float pileY[] = {-3.45f, -4.15f, -4.85f};
  for (int i = 0; i < 3; ++i) {
    ScoopAndDump();
    EXPECT_TRUE(heaps[i]->activeSelf()) << "heap " << i;
    EXPECT_FALSE(excavator->picked);
    EXPECT_FALSE(sandInHand->activeSelf()) << "the sand left the bucket";
    // The third round stays out of this block because there is no heaps[3], and because waiting a
    // second here would use up most of the 1.5 s that are watched below.
    if (i < 2) {
      EXPECT_FALSE(heaps[i + 1]->activeSelf());
      RunFor(1.0);
      // An exact comparison: the growth from 0.05 has to finish on 1, not close to it.
      EXPECT_EQ(heaps[i]->localScale(), glm::vec3(1.0f)) << "grown in 1 s";
      EXPECT_NEAR(pile->localPosition().y, pileY[i], 1e-4f);
    }
  }
  EXPECT_TRUE(fade->activeSelf()) << "the third heap blinks the screen";
  // The hand-off comes 1.5 s of game time after the dump's step.
  while (world.timeDouble() < dumpedAt + 1.5 - 1e-6) {
    // Checked before each frame, so a hand-off that comes early fails with its time. ScoopAndDump
    // has already run 4 of the 75 frames that make up 1.5 s, which leaves 71 for this loop.
    ASSERT_TRUE(panel->activeSelf()) << "at " << world.timeDouble() - dumpedAt << " s";
    ASSERT_FALSE(loaderVehicle->drivingInput);
    Frame();
  }
  // Confirms that the loop stopped on the 1.5 s step itself. A frame is 0.02 s, so the tolerance
  // cannot hide a neighbouring step.
  EXPECT_NEAR(world.timeDouble() - dumpedAt, 1.5, 1e-6);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(vehicle->drivingInput);
  EXPECT_TRUE(loaderVehicle->drivingInput);
  EXPECT_EQ(camera->anchor.Get(), loader);
  EXPECT_TRUE(forLoader->activeSelf());
  EXPECT_EQ(story->text, "Drive the Loader to the destination");
  EXPECT_TRUE(missionPanel->activeSelf());
  EXPECT_TRUE(root->activeSelf()) << "the excavator stays";
  EXPECT_NEAR(pile->localPosition().y, pileY[2], 1e-4f);

  // A fourth dump with all heaps shown changes nothing but the sand effects.
  ScoopAndDump();
  EXPECT_TRUE(sandFall->activeSelf());
  EXPECT_FALSE(sandInHand->activeSelf());
  // Twice the hand-off delay, so a second hand-off started by the fourth dump would be in the log
  // by now.
  RunFor(3);
  EXPECT_EQ(logs.Count("Excavator: heap "), 3);
  EXPECT_EQ(logs.Count("Briefing: Drive the Loader to the destination"), 1) << "one hand-off";
}

enum class Touch { SandHeap, TheLoadersZone, UntaggedHeap, SolidLoadInTheTrigger };
struct TouchCase {
  const char* name;
  Touch touch;  // what the curled bucket meets
  bool picked;
};
class ExcavatorTouch : public ExcavatorRig, public ::testing::WithParamInterface<TouchCase> {};

// The bucket is curled while empty, and what it touches is brought to it afterwards. The pick pose
// is thus already set in every case, and the outcome depends on the touched object alone.
TEST_P(ExcavatorTouch, OnlySandFillsTheBucket) {
  const TouchCase& c = GetParam();
  Begin();
  ASSERT_TRUE(Curl());
  switch (c.touch) {
    case Touch::SandHeap:
      PileOnBucket();
      break;
    case Touch::TheLoadersZone:
      ZoneOnBucket();
      break;
    case Touch::UntaggedHeap:
      pile->SetTag("Untagged");
      PileOnBucket();
      break;
    // Has the same tag as the sand pile, but is a box with a rigidbody. Being kinematic, it stays
    // inside the trigger instead of dropping out before the steps below.
    case Touch::SolidLoadInTheTrigger: {
      Object& box = world.CreateObject("Crate");
      box.SetTag("PickAble");
      box.SetPosition(bucket->position());
      box.AddComponent<physics::BoxCollider>().size = glm::vec3(0.4f);
      box.AddComponent<physics::Rigidbody>().isKinematic = true;
      break;
    }
  }
  Steps(3);
  EXPECT_EQ(excavator->picked, c.picked);
  EXPECT_EQ(sandInHand->activeSelf(), c.picked);
  // `downValue` is the height the pile is to sink to, so a refused touch must leave it at the
  // starting -2.75.
  EXPECT_FLOAT_EQ(excavator->downValue, c.picked ? -3.45f : -2.75f);
  // Dumping in the zone adds a heap only for a bucket that holds sand.
  MovePile(kAside);
  ZoneOnBucket();
  Steps(2);
  ASSERT_TRUE(Open());
  EXPECT_EQ(heaps[0]->activeSelf(), c.picked);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExcavatorTouch,
                         ::testing::Values(TouchCase{"sandHeap", Touch::SandHeap, true},
                                           TouchCase{"theLoadersZone", Touch::TheLoadersZone, false},
                                           TouchCase{"untaggedHeap", Touch::UntaggedHeap, false},
                                           TouchCase{"solidLoadInTheTrigger", Touch::SolidLoadInTheTrigger,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ExcavatorLevelFour : public ExcavatorRig {
 protected:
  ExcavatorLevelFour() : ExcavatorRig(4) {}
};

// On level 4 the pick and the dump still set and clear `picked`, but the sand in the bucket, the
// falling sand and the heaps all stay hidden.
TEST_F(ExcavatorLevelFour, AScoopShowsNoSandAndADumpOnlyEmptiesTheBucket) {
  Begin();
  PileOnBucket();
  ASSERT_TRUE(Curl());
  Steps(2);
  EXPECT_TRUE(excavator->picked);
  EXPECT_FALSE(sandInHand->activeSelf());
  EXPECT_FALSE(sandFall->activeSelf());
  MovePile(kAside);
  ZoneOnBucket();
  Steps(2);
  ASSERT_TRUE(Open());
  EXPECT_FALSE(excavator->picked);
  EXPECT_FALSE(heaps[0]->activeSelf());
  EXPECT_FALSE(sandFall->activeSelf());
}

// Two overlapping timers act on one effect object. The pick's timer runs out while the dump's is
// still going and must not switch the effect off.
TEST_F(ExcavatorRig, FallingSandShowsTwoSecondsFromThePickAndFromTheDump) {
  Begin();
  PileOnBucket();
  ASSERT_TRUE(Curl());
  // Time zero for the checks below. The dump follows about 1.1 s later: 1 s of waiting, 2 steps
  // for the zone and 4 steps to open from 56 past 60.
  const double pickedAt = world.timeDouble();
  EXPECT_TRUE(sandFall->activeSelf());
  RunFor(1.0);
  MovePile(kAside);
  ZoneOnBucket();
  Steps(2);
  ASSERT_TRUE(Open());
  const double dumpedAt = world.timeDouble();
  // RunFor takes a duration, so the time already spent is subtracted. This stops 0.2 s after the
  // pick's timer has ended, well before the dump's does.
  RunFor(pickedAt + 2.2 - world.timeDouble());
  EXPECT_TRUE(sandFall->activeSelf()) << "the pick's 2 s do not cut the dump's short";
  RunFor(dumpedAt + 1.95 - world.timeDouble());
  EXPECT_TRUE(sandFall->activeSelf());
  RunFor(0.1);
  EXPECT_FALSE(sandFall->activeSelf()) << "off 2 s after the dump";
}

// Sand is taken through the trigger, a solid load by landing on a solid part of the bucket. Once
// picked, the load hangs under the holder with its rigidbody and collider off; the dump unparents
// it and turns both on again.
TEST_F(ExcavatorRig, ASolidLoadIsHeldInTheBucketAndLetGoOnTheDump) {
  // A solid part of the bucket for the load to land on, beside the trigger.
  Object& shell = world.CreateObject("Shell", bucket);
  shell.SetLocalPosition({0.0f, 0.0f, 2.0f});
  shell.AddComponent<physics::BoxCollider>().size = {1.0f, 0.3f, 1.0f};
  Begin();
  ASSERT_TRUE(Curl());
  Object& crate = world.CreateObject("Crate");
  crate.SetTag("PickAble");
  crate.SetPosition(shell.position() + glm::vec3(0.0f, 1.0f, 0.0f));
  auto* box = &crate.AddComponent<physics::BoxCollider>();
  box->size = glm::vec3(0.5f);
  auto* crateBody = &crate.AddComponent<physics::Rigidbody>();
  crateBody->mass = 30.0f;
  // Waits up to 100 frames, 2 s, for the crate to drop onto the shell and be picked.
  for (int i = 0; i < 100 && !excavator->picked; ++i) Frame();
  ASSERT_TRUE(excavator->picked);
  EXPECT_EQ(excavator->pickObject.Get(), &crate);
  EXPECT_EQ(crate.parent(), holder);
  EXPECT_LT(glm::distance(crate.position(), holder->position()), 1e-4f);
  EXPECT_FALSE(crateBody->enabled());
  EXPECT_FALSE(box->enabled());
  Steps(20);
  EXPECT_EQ(crate.parent(), holder) << "carried";

  ZoneOnBucket();  // a solid load is no sand: the zone gets no heap from it
  Steps(2);
  ASSERT_TRUE(Open());
  EXPECT_FALSE(excavator->picked);
  EXPECT_EQ(crate.parent(), nullptr);
  EXPECT_TRUE(crateBody->enabled());
  EXPECT_TRUE(box->enabled());
  EXPECT_FALSE(heaps[0]->activeSelf());
  const float releasedY = crate.position().y;
  // 10 steps are 0.2 s, in which a free fall covers roughly 0.2 m. The 0.05 m asked for leaves
  // room for a slower start.
  Steps(10);
  EXPECT_LT(crate.position().y, releasedY - 0.05f) << "it falls out of the bucket";
}

// Three ways for the zone to vanish without moving out of the bucket's trigger.
enum class Gone { Deactivated, Destroyed, ColliderOff };
class ExcavatorZoneGone : public ExcavatorRig, public ::testing::WithParamInterface<Gone> {};

// The excavator has to drop `throwNow` and `sandParent` in each case. Otherwise the dump that
// follows would work on a zone that is gone.
TEST_P(ExcavatorZoneGone, AZoneThatGoesWhileTheBucketIsInsideIsLeft) {
  Begin();
  PileOnBucket();
  ASSERT_TRUE(Curl());
  MovePile(kAside);
  ZoneOnBucket();
  Steps(2);
  ASSERT_TRUE(excavator->throwNow);
  switch (GetParam()) {
    case Gone::Deactivated:
      zone->SetActive(false);
      break;
    case Gone::Destroyed:
      world.Destroy(zone);
      break;
    case Gone::ColliderOff:
      zone->GetComponent<physics::Collider>()->SetEnabled(false);
      break;
  }
  Steps(2);
  EXPECT_FALSE(excavator->throwNow);
  EXPECT_EQ(excavator->sandParent.Get(), nullptr);
  // The bucket reaches its dump pose, but outside a zone this does not empty it of sand.
  ASSERT_TRUE(Open());
  EXPECT_TRUE(excavator->picked) << "the sand stays in the bucket";
  EXPECT_FALSE(logs.Contains("NullReference"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExcavatorZoneGone,
                         ::testing::Values(Gone::Deactivated, Gone::Destroyed, Gone::ColliderOff));

// The zone itself stays, so the scoop and the dump run as usual and the dump finds no heap to
// show. It logs that, and the screen does not blink as it does for the third heap.
TEST_F(ExcavatorRig, AZoneWithoutItsHeapsSaysSoAndFillsNothing) {
  Begin();
  world.Destroy(heaps[0]);
  world.Destroy(heaps[1]);
  world.Destroy(heaps[2]);
  ScoopAndDump();
  EXPECT_TRUE(logs.Contains("has no heap 0"));
  EXPECT_FALSE(fade->activeSelf());
}

// ---- falling off the world -----------------------------------------------------------------

struct FallCase {
  float y;
  bool over;
};
class ExcavatorFall : public ExcavatorRig, public ::testing::WithParamInterface<FallCase> {};

TEST_P(ExcavatorFall, FallingToTheThresholdEndsTheLevelOnce) {
  const FallCase& c = GetParam();
  Begin();
  // Without this, gravity would carry the -114.58 case past the threshold, which lies within the
  // next 0.01.
  root->GetComponent<physics::Rigidbody>()->isKinematic = true;  // held at the height
  root->SetPosition({0.0f, c.y, 0.0f});
  // Several frames below the threshold, so that ending the level again on each of them would show
  // in the log count.
  Steps(5);
  EXPECT_EQ(game->isOver, c.over);
  EXPECT_EQ(logs.Count("Game Over Fun"), c.over ? 1 : 0);
}

// The first two heights enclose the threshold; the third shows that a start far below it counts
// too.
INSTANTIATE_TEST_SUITE_P(Cases, ExcavatorFall,
                         ::testing::Values(FallCase{-114.58f, false}, FallCase{-114.59f, true},
                                           FallCase{-300.0f, true}));

// ---- tracks --------------------------------------------------------------------------------

TEST_F(ExcavatorRig, TrackOffsetsFollowTheSignedSpeedWrappedAndRestBelowOneKilometrePerHour) {
  Begin();
  EXPECT_NE(right->sharedMaterial(), left->sharedMaterial()) << "each track has its own copy";
  // The offsets are kept in [0, 1): compared with the unwrapped sum modulo one width.
  auto sameWrapped = [](float got, double want) { return std::abs(std::remainder(got - want, 1.0)) < 1e-4; };
  // The sum is not wrapped and runs on through forward and reverse driving, so the two parts are
  // checked as one path.
  double expect = 0;
  auto drive = [&](float throttle, int frames) {
    vehicle->SetDriverInput(throttle, 0.0f);
    for (int i = 0; i < frames; ++i) {
      Frame();
      // Repeats the expected rule: CurrentSpeed in km/h decides whether the tracks move, and the
      // signed ForwardSpeed in m/s says how far. At 5 m/s a frame adds 5 * 0.02 * 0.07 = 0.007,
      // and reversing subtracts.
      if (vehicle->CurrentSpeed() >= 1.0f) expect += vehicle->ForwardSpeed() * 0.02f * excavator->moveSpeed;
      const float u = right->material().mainTextureOffset.x;
      ASSERT_TRUE(u >= 0.0f && u < 1.0f) << u;
    }
  };
  drive(1.0f, 150);
  EXPECT_GT(vehicle->ForwardSpeed(), 5.0f);
  EXPECT_GT(expect, 0.0);
  EXPECT_TRUE(sameWrapped(right->material().mainTextureOffset.x, expect));
  // 6 s of reverse throttle, long enough to brake from the forward run first and then drive
  // backwards.
  drive(-1.0f, 300);
  EXPECT_LT(vehicle->ForwardSpeed(), -1.0f) << "reversing";
  EXPECT_TRUE(sameWrapped(right->material().mainTextureOffset.x, expect)) << "running backwards";
  EXPECT_EQ(left->material().mainTextureOffset, right->material().mainTextureOffset);

  // An offset left far beyond one width (a long drive before) comes back into [0, 1) and
  // goes on scrolling, where a float that large would no longer take the small steps.
  right->material().mainTextureOffset.x = 1.0e6f;
  // 1.0e6 is a whole number of widths, so it wraps to 0 and the sum can start afresh. Floats of
  // that size lie 0.0625 apart, far more than one frame's scroll.
  expect = 0;
  drive(-1.0f, 20);
  EXPECT_TRUE(sameWrapped(right->material().mainTextureOffset.x, expect));
  // Wrapping alone would give exactly 0, so this shows that the small steps were added as well.
  EXPECT_NE(right->material().mainTextureOffset.x, 0.0f);

  // Creeping just under 1 km/h leaves them still.
  vehicle->ClearDriverInput();
  vehicle->drivingInput = false;
  Steps(100);
  const glm::vec2 rest = right->material().mainTextureOffset;
  auto* chassis = root->GetComponent<physics::Rigidbody>();
  for (int i = 0; i < 30; ++i) {
    // Set again before each frame so that the vehicle cannot slow to a stop: 0.6 km/h is about
    // 0.17 m/s.
    chassis->SetVelocity(root->forward() * (0.6f / 3.6f));
    Frame();
    ASSERT_LT(vehicle->CurrentSpeed(), 1.0f);
  }
  EXPECT_EQ(right->material().mainTextureOffset, rest);
  // This renderer was given the same Checker material as the tracks, so scrolling that shared
  // material instead of the tracks' copies would show here.
  EXPECT_EQ(otherRenderer->sharedMaterial()->mainTextureOffset, glm::vec2(0.0f)) << "nothing leaks to others";
}

// The bucket tells what it did: a sound and a short flash at the scoop and at the dump, "Bucket
// full" while it holds sand, and each dump into the loader counts one of its three scoops.
TEST_F(ExcavatorRig, AScoopAndADumpEachSoundAndFlashAndTheFullBucketShows) {
  audio::AudioClip scoopClip("pickup", 0.2f), dumpClip("setdown", 0.3f);
  excavator->pickSound = &scoopClip;
  excavator->dumpSound = &dumpClip;
  Object& full = world.CreateObject("BucketFull");
  excavator->bucketFull = &full;
  auto& steel = bucket->AddComponent<render::MeshRenderer>();
  // Dark enough that a red value above 0.5 can come only from the flash.
  steel.material().color = {0.2f, 0.2f, 0.2f, 1.0f};
  auto played = [&](const audio::AudioClip& clip) {
    int n = 0;
    // Voices are matched by the clip's address, so each count belongs to one of the two local
    // clips.
    for (const audio::Voice& v : world.Service<audio::AudioSystem>().Voices()) n += v.clip.Get() == &clip;
    return n;
  };
  Begin();
  EXPECT_FALSE(full.activeSelf()) << "empty at start";
  PileOnBucket();
  Steps(2);
  ASSERT_TRUE(Curl());
  // One frame after the curl the 0.2 s clip is still sounding and the flash is still on.
  Steps(1);
  EXPECT_TRUE(full.activeSelf());
  EXPECT_EQ(played(scoopClip), 1);
  EXPECT_GT(steel.material().color.x, 0.5f) << "the bucket flashes";
  RunFor(Highlight::kFlashSec + 0.05);
  EXPECT_EQ(steel.material().color, glm::vec4(0.2f, 0.2f, 0.2f, 1.0f)) << "and gets its colour back";
  // A scoop alone does not count; the counter moves on the dump into the zone.
  EXPECT_EQ(excavator->CountDone(), 0);
  MovePile(kAside);
  ZoneOnBucket();
  Steps(2);
  ASSERT_TRUE(Open());
  Steps(1);
  EXPECT_FALSE(full.activeSelf());
  EXPECT_EQ(played(dumpClip), 1);
  EXPECT_EQ(excavator->CountDone(), 1);
  EXPECT_EQ(excavator->CountTotal(), 3);
}

}  // namespace
}  // namespace bw::game
