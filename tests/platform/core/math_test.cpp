/*
 * Checks the math helpers against hand-worked values: Euler angles, look rotations, vector and
 * quaternion steps, scalar mappings, conversion to int and smooth damping. Much of it is tables of
 * named rows run through one loop, so a failed check prints its row's name. ExpectVec compares
 * components directly, ExpectAngles compares round the circle, and SameRotation ignores the sign
 * of a quaternion. Which one a test uses matters, because one rotation can be written as different
 * angle triples and as two opposite quaternions. The smooth damp tests also carry a velocity from
 * call to call.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/log/log.h"

namespace bw::math {
namespace {

// The tolerance is absolute and per component. A tolerance of 0 demands equal values, though -0
// still equals 0.
void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Angles compared round the circle, after checking the read-back range.
void ExpectAngles(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
  for (int i = 0; i < 3; ++i) {
    // The circular comparison below takes -49 and 311, or 360 and 0, as the same angle, so the
    // range has to be checked on its own.
    EXPECT_GE(actual[i], 0.0f) << what << " component " << i;
    EXPECT_LT(actual[i], 360.0f) << what << " component " << i;
    // Measured the short way round: 359.9999 against 0 is off by 0.0001, where a plain difference
    // would be almost 360.
    EXPECT_NEAR(DeltaAngle(actual[i], expected[i]), 0.0f, tolerance)
        << what << " component " << i << " read " << actual[i] << " expected " << expected[i];
  }
}

// For unit quaternions the dot is the cosine of half the angle between them, so 0.99999 lets
// rotations about half a degree apart pass. The absolute value makes q and -q count as one
// rotation.
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 0.99999f; }

// ---- Euler angles ------------------------------------------------------------------------------

struct EulerCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Both in degrees. They may be different triples for one rotation: writing (100, 0, 0) reads
  // back as (80, 180, 180).
  glm::vec3 written, read;
};

class EulerWriteRead : public testing::TestWithParam<EulerCase> {};

TEST_P(EulerWriteRead, ReadsBackInZeroTo360) {
  const EulerCase& c = GetParam();
  const glm::vec3 read = EulerAngles(Euler(c.written));
  ExpectAngles(read, c.read, 2e-4f, c.name);
  // Ties the expected angles to the rotation itself: a wrong triple in the table fails here even
  // if EulerAngles returned just that triple.
  EXPECT_TRUE(SameRotation(Euler(read), Euler(c.written))) << c.name;
}

// In the gimbal rows yaw and roll turn about the same vertical line. At pitch 90 the roll is taken
// off the yaw, 30 - 20 = 10; at 270 it is added, 30 + 20 = 50.
INSTANTIATE_TEST_SUITE_P(
    Rows, EulerWriteRead,
    testing::Values(EulerCase{"yawJustBelow360", {0, 359.8f, 0}, {0, 359.8f, 0}},
                    EulerCase{"negativePitchWraps", {-48.523f, 0, 0}, {311.477f, 0, 0}},
                    EulerCase{"yawJustPastMinus90", {0, -90.00001f, 113}, {0, 269.99999f, 113}},
                    EulerCase{"pitchPast90FlipsYawAndRoll", {100, 0, 0}, {80, 180, 180}},
                    EulerCase{"negativeRollWraps", {0, 0, -70}, {0, 0, 290}},
                    EulerCase{"identity", {0, 0, 0}, {0, 0, 0}},
                    EulerCase{"fullTurnsReduce", {360, 720.5f, -360}, {0, 0.5f, 0}},
                    EulerCase{"allThree", {30, 45, 60}, {30, 45, 60}},
                    // Straight down and straight up: z reads 0 and y carries the turn about the vertical.
                    EulerCase{"gimbalDownKeepsYaw", {90, 30, 0}, {90, 30, 0}},
                    EulerCase{"gimbalUpKeepsYaw", {-90, 45, 0}, {270, 45, 0}},
                    EulerCase{"gimbalDownRollFoldsIntoYaw", {90, 30, 20}, {90, 10, 0}},
                    EulerCase{"gimbalUpRollFoldsIntoYaw", {270, 30, 20}, {270, 50, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Euler, TinyNegativeAngleReadsZeroNot360) {
  // −1e-6° lands on 360.0f once wrapped; the read-back must say 0.
  const glm::vec3 read = EulerAngles(Euler({0, -0.000001f, 0}));
  // Floats just below 360 lie about 3e-5 apart, so 360 - 1e-6 has no float of its own and rounds
  // up to 360.
  EXPECT_EQ(read.y, 0.0f);
  EXPECT_EQ(read.x, 0.0f);
  EXPECT_EQ(read.z, 0.0f);
}

TEST(Euler, RoundTripKeepsTheRotationOverAGrid) {
  // The steps are exact in binary, so the loops reach 180 and x lands exactly on -90 and 90, the
  // gimbal poles. Rotations are compared, not angles, since pitches past 90 read back as another
  // triple.
  for (float x = -180; x <= 180; x += 22.5f)
    for (float y = -180; y <= 180; y += 45)
      for (float z = -180; z <= 180; z += 30) {
        const glm::quat q = Euler({x, y, z});
        EXPECT_TRUE(SameRotation(Euler(EulerAngles(q)), q)) << x << ", " << y << ", " << z;
      }
}

// Rotating `in` by the rotation made from `euler` must give `out`.
struct AxisCase {
  const char* name;
  glm::vec3 euler, in, out;
};

TEST(Euler, AxesTurnClockwiseSeenFromTheirPositiveEndInOrderZXY) {
  const glm::vec3 forward(0, 0, 1), right(1, 0, 0), up(0, 1, 0);
  const AxisCase cases[] = {
      {"yawTurnsForwardToRight", {0, 90, 0}, forward, right},
      {"pitchTurnsUpToForward", {90, 0, 0}, up, forward},
      {"pitchTurnsForwardToDown", {90, 0, 0}, forward, -up},
      {"rollTurnsRightToUp", {0, 0, 90}, right, up},
      // Order: x before y (yaw first would leave forward pointing right).
      {"pitchThenYaw", {90, 90, 0}, forward, -up},
      // Order: z before y (yaw first would send right to −forward, where roll leaves it).
      {"rollThenYaw", {0, 90, 90}, right, up},
      // Order: z before x (pitch first would leave right alone, roll would then send it up).
      {"rollThenPitch", {90, 0, 90}, right, forward},
  };
  // Traced for rollThenPitch: the roll of 90 sends right to up, then the pitch of 90 sends up to
  // forward. The small tolerance covers the rounding of sines and cosines at right angles.
  for (const AxisCase& c : cases) ExpectVec(Euler(c.euler) * c.in, c.out, 1e-6f, c.name);
}

TEST(Rotation, DirectionVectorsAndAngleAxis) {
  const glm::quat yaw = Euler({0, 90, 0});
  ExpectVec(Forward(yaw), {1, 0, 0}, 1e-6f, "forward");
  // The yaw that carries +Z to +X carries +X on to -Z.
  ExpectVec(Right(yaw), {0, 0, -1}, 1e-6f, "right");
  ExpectVec(Up(yaw), {0, 1, 0}, 1e-6f, "up");
  EXPECT_TRUE(SameRotation(AngleAxis(90, {0, 5, 0}), yaw)) << "axis is normalised";
  EXPECT_TRUE(SameRotation(AngleAxis(90, {0, 0, 0}), glm::quat(1, 0, 0, 0))) << "zero axis is identity";
}

// ---- Look rotation ---------------------------------------------------------------------------

struct LookCase {
  const char* name;
  // Neither direction needs unit length, and up need not be at right angles to forward. The
  // expected angles are in degrees from 0 up to 360.
  glm::vec3 forward, up, euler;
};

TEST(LookRotation, FacesForwardWithUpInItsPlane) {
  const glm::vec3 y(0, 1, 0);
  // Traced for upAheadLeft: the horizontal part (-1, -1) has length √2, equal to the rise, so the
  // pitch is -45, read as 315; the heading is -135, read as 225. In tiltedUpIsProjected the z part
  // of up lies along forward and drops out, which leaves plain +Y.
  const LookCase cases[] = {
      {"ahead", {0, 0, 5}, y, {0, 0, 0}},
      {"right", {2, 0, 0}, y, {0, 90, 0}},
      {"behind", {0, 0, -1}, y, {0, 180, 0}},
      {"downAhead", {0, -1, 1}, y, {45, 0, 0}},
      {"upAheadLeft", {-1, std::sqrt(2.0f), -1}, y, {315, 225, 0}},
      {"sidewaysUp", {0, 0, 1}, {1, 0, 0}, {0, 0, 270}},
      {"tiltedUpIsProjected", {0, 0, 1}, {0, 1, 3}, {0, 0, 0}},
      // Parallel forward and up: the shortest arc from +Z.
      {"straightUp", {0, 3, 0}, y, {270, 0, 0}},
      {"straightDown", {0, -1, 0}, y, {90, 0, 0}},
      {"backAlongUpZ", {0, 0, -1}, {0, 0, 1}, {0, 180, 0}},
  };
  for (const LookCase& c : cases) {
    const glm::quat q = LookRotation(c.forward, c.up);
    // The forward direction alone leaves the roll about it open; the angles on the next line
    // settle that.
    ExpectVec(Forward(q), Normalize(c.forward), 1e-5f, c.name);
    ExpectAngles(EulerAngles(q), c.euler, 1e-3f, c.name);
  }
  ExpectVec(Up(LookRotation({0, 0, 1}, {1, 0, 0})), {1, 0, 0}, 1e-6f, "up follows the given up");
}

TEST(LookRotation, ZeroForwardGivesIdentityAndOneLogLine) {
  // Has to exist before the call below, so that the line logged by it is captured.
  log::ScopedCapture capture;
  const glm::quat q = LookRotation({0, 0, 0});
  EXPECT_TRUE(SameRotation(q, glm::quat(1, 0, 0, 0)));
  EXPECT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Contains("LookRotation"));
}

// ---- Vectors and rotations ---------------------------------------------------------------------

TEST(VectorMath, EqualityNormaliseMoveTowards) {
  // This pair brackets the equality distance between 0.9e-5 and 1.1e-5. Floats near 1 are about
  // 1.2e-7 apart, fine enough to keep the two offsets distinct.
  EXPECT_TRUE(Approx(glm::vec3(1, 2, 3), glm::vec3(1 + 0.9e-5f, 2, 3)));
  EXPECT_FALSE(Approx(glm::vec3(1, 2, 3), glm::vec3(1 + 1.1e-5f, 2, 3)));
  EXPECT_TRUE(VecEqual({0, 0, 0}, {5e-6f, 5e-6f, 5e-6f}));  // distance 8.7e-6
  EXPECT_TRUE(Approx(glm::vec2(1, 1), glm::vec2(1, 1 + 0.5e-5f)));

  const glm::quat q = Euler({10, 20, 30});
  EXPECT_TRUE(QuatEqual(q, q));
  EXPECT_FALSE(QuatEqual(q, -q)) << "q and -q are the same rotation but compare unequal";
  // Half a degree of roll gives a dot of about 0.9999905, which SameRotation would accept; Approx
  // has to be stricter.
  EXPECT_FALSE(Approx(q, Euler({10, 20, 30.5f})));

  ExpectVec(Normalize(glm::vec3(0, 3, 4)), {0, 0.6f, 0.8f}, 1e-7f, "normalise");
  // A length this small yields the zero vector rather than a unit vector built from noise.
  ExpectVec(Normalize(glm::vec3(0.9e-5f, 0, 0)), {0, 0, 0}, 0, "tiny normalises to zero");
  EXPECT_FLOAT_EQ(Distance(glm::vec3(1, 1, 1), glm::vec3(4, 5, 1)), 5.0f);

  ExpectVec(MoveTowards(glm::vec3(0), glm::vec3(0, 0, 10), 3), {0, 0, 3}, 1e-6f, "step");
  // One unit is left and the step is 3, so the result is the target itself, with no rounding
  // allowed.
  ExpectVec(MoveTowards(glm::vec3(0, 0, 9), glm::vec3(0, 0, 10), 3), {0, 0, 10}, 0, "no overshoot");
  // Distance and step are both 0; dividing one by the other would give NaN.
  ExpectVec(MoveTowards(glm::vec3(1), glm::vec3(1), 0), glm::vec3(1), 0, "already there");
  ExpectVec(Lerp(glm::vec3(0), glm::vec3(10), 1.5f), glm::vec3(10), 0, "lerp clamps");
  ExpectVec(LerpUnclamped(glm::vec3(0), glm::vec3(10), 1.5f), glm::vec3(15), 0, "unclamped");
}

TEST(QuaternionMath, AngleSlerpRotateTowards) {
  const glm::quat id(1, 0, 0, 0), yaw90 = Euler({0, 90, 0});
  EXPECT_NEAR(Angle(id, yaw90), 90.0f, 1e-3f);
  EXPECT_EQ(Angle(yaw90, -yaw90), 0.0f) << "q and -q: no angle between them";
  // A turn of 0.01 degrees has a dot of about 1 - 4e-9, so it counts as no turn and Angle gives
  // exactly 0.
  EXPECT_EQ(Angle(id, Euler({0, 0.01f, 0})), 0.0f) << "within the 1e-6 dot tolerance";

  EXPECT_LT(Angle(Slerp(id, yaw90, 0.5f), Euler({0, 45, 0})), 1e-2f);
  // Blended without a change of sign, -yaw90 would be reached the long way, through 270 degrees,
  // and the midpoint would be -135 instead of 45.
  EXPECT_LT(Angle(Slerp(id, -yaw90, 0.5f), Euler({0, 45, 0})), 1e-2f) << "short arc";
  EXPECT_LT(Angle(Slerp(id, yaw90, 2.0f), yaw90), 1e-2f) << "t clamped";
  EXPECT_LT(Angle(SlerpUnclamped(id, yaw90, 2.0f), Euler({0, 180, 0})), 1e-2f);
  EXPECT_LT(Angle(LerpQuat(id, -yaw90, 0.5f), Euler({0, 45, 0})), 1e-2f);
  // A plain blend at 0.3 has a length of about 0.94, so the result must be normalised again.
  EXPECT_NEAR(glm::length(LerpQuat(id, yaw90, 0.3f)), 1.0f, 1e-6f);

  EXPECT_NEAR(Angle(id, RotateTowards(id, yaw90, 30)), 30.0f, 1e-2f);
  // Together with the line above this puts the result on the arc between the two: 30 from the
  // start and 60 from the end. The first check alone would accept a turn about another axis.
  EXPECT_NEAR(Angle(RotateTowards(id, yaw90, 30), yaw90), 60.0f, 1e-2f);
  EXPECT_TRUE(QuatEqual(RotateTowards(id, yaw90, 200), yaw90)) << "no overshoot";
}

// ---- Scalars -----------------------------------------------------------------------------------

struct ScalarCase {
  // Printed in failure messages but not used as a test name, so spaces and signs are fine here.
  const char* name;
  float actual, expected;
};

TEST(ScalarMath, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Some rows worked out: DeltaAngle(0, 190) is 190 - 360 = -170, and half turns come out as +180.
  // PingPong(5, 2) has a lap of 4, so 5 counts as 1 on the way up. InverseLerp(10, 0, 2.5) is (2.5
  // - 10) / (0 - 10) = 0.75. LerpAngle(350, 10, 0.5) goes half of +20 from 350 and stays at 360,
  // unwrapped.
  const ScalarCase cases[] = {
      {"round 0.5 to even", Round(0.5f), 0},
      {"round 1.5 to even", Round(1.5f), 2},
      {"round 2.5 to even", Round(2.5f), 2},
      {"round -1.5 to even", Round(-1.5f), -2},
      {"round 2.6", Round(2.6f), 3},
      {"delta 10 -> 350", DeltaAngle(10, 350), -20},
      {"delta 350 -> 10", DeltaAngle(350, 10), 20},
      {"delta 0 -> 180", DeltaAngle(0, 180), 180},
      {"delta 0 -> -180 is +180", DeltaAngle(0, -180), 180},
      {"delta 0 -> 190", DeltaAngle(0, 190), -170},
      {"delta 0 -> 540", DeltaAngle(0, 540), 180},
      {"delta 720 -> 5", DeltaAngle(720, 5), 5},
      {"repeat negative", Repeat(-1, 3), 2},
      {"repeat exact multiple", Repeat(7.5f, 2.5f), 0},
      {"pingpong rising", PingPong(1.5f, 2), 1.5f},
      {"pingpong falling", PingPong(3, 2), 1},
      {"pingpong second lap", PingPong(5, 2), 1},
      {"inverse lerp", InverseLerp(10, 0, 2.5f), 0.75f},
      {"inverse lerp clamps", InverseLerp(0, 10, 15), 1},
      {"inverse lerp equal ends", InverseLerp(2, 2, 5), 0},
      {"lerp angle across 0", LerpAngle(350, 10, 0.5f), 360},
      {"lerp angle clamps", LerpAngle(0, 90, 2), 90},
      {"move towards angle across 0", MoveTowardsAngle(350, 10, 5), 355},
      {"move towards angle arrives", MoveTowardsAngle(350, 10, 30), 10},
      {"move towards", MoveTowards(0, 10, 3), 3},
      {"move towards down", MoveTowards(10, 0, 3), 7},
      {"move towards no overshoot", MoveTowards(9, 10, 3), 10},
      {"lerp clamps", Lerp(0, 10, 1.5f), 10},
      {"lerp unclamped", LerpUnclamped(0, 10, 1.5f), 15},
      {"clamp", Clamp(5.0f, 0.0f, 3.0f), 3},
      {"clamp01 below", Clamp01(-0.5f), 0},
      {"sign of 0 is +1", Sign(0), 1},
      {"sign of -0 is +1", Sign(-0.0f), 1},
      {"sign negative", Sign(-2), -1},
      {"sign of NaN", Sign(nan), -1},
  };
  for (const ScalarCase& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-5f) << c.name;
  // The table's comparison cannot tell -0 from 0, so the sign is checked by itself.
  EXPECT_TRUE(std::signbit(Round(-0.5f))) << "-0.5 rounds to -0";
  EXPECT_EQ(Clamp(7, 0, 5), 5);
}

TEST(ScalarMath, Approximately) {
  EXPECT_TRUE(Approximately(1.0f, 1.0000001f));
  EXPECT_FALSE(Approximately(1.0f, 1.00001f));
  // The tolerance grows with the values: 0.5 is accepted at a million, while 0.00001 is too much
  // at 1.
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_TRUE(Approximately(0.0f, 1e-45f)) << "a floor of 8 denormals around zero";
  // 1e-43 is about 71 of the smallest denormals, well past the floor of 8; the 1e-45 above is a
  // single one.
  EXPECT_FALSE(Approximately(0.0f, 1e-43f));
}

struct IntCase {
  const char* name;
  int actual, expected;
};

TEST(ScalarMath, ToInteger) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();
  // In C++ a plain cast of NaN or of a float outside int's range is undefined, so these results
  // have to come from checks made before the cast. INT_MAX itself has no float: the neighbours are
  // 2147483520 and 2^31.
  const IntCase cases[] = {
      {"round to int ties to even", RoundToInt(2.5f), 2},
      {"round to int negative tie", RoundToInt(-2.5f), -2},
      {"round to int 3.5", RoundToInt(3.5f), 4},
      {"floor to int", FloorToInt(-0.5f), -1},
      {"ceil to int", CeilToInt(-0.5f), 0},
      {"ceil to int up", CeilToInt(1.01f), 2},
      {"cast truncates negative", FloatToInt(-2.7f), -2},
      {"cast truncates positive", FloatToInt(2.9f), 2},
      {"cast NaN", FloatToInt(nan), 0},
      {"cast saturates high", FloatToInt(3e9f), intMax},
      {"cast saturates low", FloatToInt(-3e9f), intMin},
      {"cast infinity", FloatToInt(std::numeric_limits<float>::infinity()), intMax},
      {"cast largest float below 2^31", FloatToInt(2147483520.0f), 2147483520},
      {"round to int saturates", RoundToInt(1e20f), intMax},
  };
  for (const IntCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// ---- Smooth damp -------------------------------------------------------------------------------

TEST(SmoothDamp, ApproachesWithoutOvershootAndRespectsMaxSpeed) {
  struct Run {
    const char* name;
    // The speed limit is in units per second. The row with a smooth time of 0 must still give
    // finite steps.
    float from, to, smoothTime, maxSpeed;
  };
  const Run runs[] = {{"up", 0, 10, 0.3f, kInfinity},
                      {"down", 10, -2, 0.5f, kInfinity},
                      {"capped", 0, 10, 0.3f, 5},
                      {"tinySmoothTime", 0, 1, 0, kInfinity}};
  const float dt = 1.0f / 60.0f;
  for (const Run& r : runs) {
    float x = r.from, v = 0;
    // Multiplying by the direction lets rising and falling runs share the checks. Going down to
    // -2, a value of -1 gives (-1 + 2) * -1 = -1, so it has not passed the target.
    const float dir = r.to > r.from ? 1.0f : -1.0f;
    for (int frame = 0; frame < 600; ++frame) {
      // SmoothDamp updates v in place, and the next frame needs that value; resetting it would
      // restart the motion each time.
      const float next = SmoothDamp(x, r.to, v, r.smoothTime, dt, r.maxSpeed);
      ASSERT_LE((next - r.to) * dir, 0.0f) << r.name << " overshoots at frame " << frame;
      ASSERT_GE((next - x) * dir, 0.0f) << r.name << " turns back at frame " << frame;
      // The factor leaves room for rounding. In the uncapped runs the bound is infinite and the
      // check passes for a finite step.
      ASSERT_LE(std::abs(next - x) / dt, r.maxSpeed * 1.0001f) << r.name << " too fast at frame " << frame;
      x = next;
    }
    // 600 frames are 10 seconds. The capped run needs at least 2 of them to cover 10 units at
    // speed 5.
    EXPECT_NEAR(x, r.to, 1e-3f) << r.name;
  }
}

TEST(SmoothDamp, ZeroDeltaFrameKeepsValueAndVelocityFinite) {
  // Frame 0 and time scale 0 give delta 0; sitting on the target must not produce a NaN velocity.
  float v = 0;
  // A velocity worked out as distance over time would be 0 / 0 here.
  EXPECT_EQ(SmoothDamp(5.0f, 5.0f, v, 0.3f, 0.0f), 5.0f);
  EXPECT_EQ(v, 0.0f);
  glm::vec3 vv(0);
  ExpectVec(SmoothDamp(glm::vec3(1), glm::vec3(1), vv, 0.3f, 0.0f), glm::vec3(1), 0, "vector");
  ExpectVec(vv, glm::vec3(0), 0, "vector velocity");
  // Starts with a velocity, to show that it moves nothing while no time passes.
  v = 3;
  EXPECT_EQ(SmoothDamp(2.0f, 5.0f, v, 0.3f, 0.0f), 2.0f) << "no time, no motion";
}

TEST(SmoothDamp, VectorFormNoOvershootAndLengthCap) {
  const glm::vec3 target(3, -4, 12);  // 13 m away
  glm::vec3 x(0), v(0);
  const float dt = 0.02f;
  for (int step = 0; step < 500; ++step) {
    const glm::vec3 next = SmoothDamp(x, target, v, 0.4f, dt, 10);
    // The cap is on the length of the step. Capping each axis at 10 would let a diagonal move
    // reach about 17.
    ASSERT_LE(glm::length(next - x) / dt, 10.001f) << "speed capped by length, step " << step;
    // The distance to the target may not grow from one step to the next, apart from rounding.
    ASSERT_LE(glm::length(target - next), glm::length(target - x) + 1e-6f) << "step " << step;
    x = next;
  }
  ExpectVec(x, target, 1e-3f, "arrives");
}

}  // namespace
}  // namespace bw::math
