/*
 * Checks the ease curves, the shake and punch leg generators and the playback of those legs
 * against values worked out independently here. Each table row pairs an Ease with a reference
 * curve in double, and the parameterized test compares Evaluate with it at fixed times. The later
 * tests handle lists of ShakeSegment, each an offset to reach and the seconds taken to reach it:
 * ShakeSegments and PunchSegments build such lists, SegmentsOffset plays one. The shake tests seed
 * the random generator before drawing, so their directions repeat from run to run.
 */
#include "platform/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <glm/geometric.hpp>

#include "platform/core/random.h"
#include "platform/log/log.h"

namespace bw::tween {
namespace {

// ---- Reference curves, in double ---------------------------------------------------------------
// Written from the ease definitions, not from the engine code: out and in-out forms are derived from
// the in form by symmetry (out(t) = 1 − in(1 − t); in-out = in(2t)/2, then 1 − in(2 − 2t)/2), which is
// a different expression from the closed forms the engine evaluates. Elastic and bounce are not
// symmetric in that way and are written out directly.

constexpr double kPi = 3.14159265358979323846;
// Serves twice: as the back overshoot and as the elastic amplitude. The table calls Evaluate
// without those arguments, so its defaults have to agree with this value.
constexpr double kS = 1.70158;

using Curve = std::function<double(double)>;
// The curve is captured by value, so temporaries such as Power(2) may be passed. Out(Power(2)) at
// 0.25 gives 1 - 0.75² = 0.4375.
Curve Out(Curve in) {
  return [in](double t) { return 1 - in(1 - t); };
}
Curve InOut(Curve in) {
  return [in](double t) { return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2; };
}
Curve Power(int n) {
  return [n](double t) { return std::pow(t, n); };
}
double SineIn(double t) { return 1 - std::cos(t * kPi / 2); }
// Zero needs its own case: the power alone would give 2^-10, about 0.001, far outside the 1e-5
// tolerance.
double ExpoIn(double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)); }
double CircIn(double t) { return 1 - std::sqrt(1 - t * t); }
// For positive s the curve dips below 0 until t = s / (s + 1), about 0.63 for kS. With s = 0 it is
// plain t³, which a case below relies on.
Curve BackIn(double s) {
  return [s](double t) { return t * t * ((s + 1) * t - s); };
}

// Amplitude, period and phase shift of the sine. The shift satisfies a * sin(2π * sigma / p) = 1,
// which is what makes the formulas below meet 0 or 1 at the undamped end.
struct ElasticShape {
  double a, p, sigma;
};
// asin(1 / amplitude) has no value for amplitudes between 0 and 1, so anything below 1 is treated
// as 1. The shift p / 4 is what the general formula gives there, since asin(1) = π / 2.
ElasticShape Shape(double amplitude, double p) {
  if (amplitude < 1) return {1, p, p / 4};
  return {amplitude, p, p / (2 * kPi) * std::asin(1 / amplitude)};
}
// The ends are returned directly because the decaying wave never quite dies out: at t = 0 the
// default shape would still give about 0.0007.
double ElasticIn(double t, ElasticShape e = Shape(kS, 0.3)) {
  if (t == 0 || t == 1) return t;
  return -e.a * std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - e.sigma) * 2 * kPi / e.p);
}
double ElasticOut(double t, ElasticShape e = Shape(kS, 0.3)) {
  if (t == 0 || t == 1) return t;
  return e.a * std::pow(2, -10 * t) * std::sin((t - e.sigma) * 2 * kPi / e.p) + 1;
}
// One wave spans both halves, so the default period is 0.45 here and not 0.3. At u = 1 the sine is
// -1 / a, and both branches give 0.5, so the join has no step.
double ElasticInOut(double t, ElasticShape e = Shape(kS, 0.45)) {
  if (t == 0 || t == 1) return t;
  const double u = 2 * t;
  const double wave = std::sin((u - 1 - e.sigma) * 2 * kPi / e.p);
  return u < 1 ? -e.a * std::pow(2, 10 * (u - 1)) * wave / 2
               : e.a * std::pow(2, -10 * (u - 1)) * wave / 2 + 1;
}
// Four parabolas, with k = d². Each reaches 1 where it hands over to the next, so it does not
// matter which side of a comparison a boundary falls on: at t = 1 / d the first gives 1 and the
// second 0.25 + 0.75.
double BounceOut(double t) {
  const double k = 7.5625, d = 2.75;
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) return k * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
  if (t < 2.5 / d) return k * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
  return k * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
}
double BounceIn(double t) { return 1 - BounceOut(1 - t); }
double BounceInOut(double t) { return t < 0.5 ? BounceIn(2 * t) / 2 : BounceOut(2 * t - 1) / 2 + 0.5; }

// The name appears in failure messages and as the test's suffix, so it must be unique in the table
// and hold nothing but letters, digits and underscores.
struct EaseRow {
  const char* name;
  Ease ease;
  Curve reference;
  bool exactEnds;  // pinned to exactly 0 and 1 rather than up to rounding
};

// InOutBack widens the overshoot by 1.525 before the halves are joined. The elastic rows are
// wrapped in lambdas because default arguments are lost when a function is stored in a
// std::function.
const EaseRow kRows[] = {
    {"Linear", Ease::Linear, [](double t) { return t; }, true},
    {"InSine", Ease::InSine, SineIn, false},
    {"OutSine", Ease::OutSine, Out(SineIn), false},
    {"InOutSine", Ease::InOutSine, InOut(SineIn), false},
    {"InQuad", Ease::InQuad, Power(2), true},
    {"OutQuad", Ease::OutQuad, Out(Power(2)), true},
    {"InOutQuad", Ease::InOutQuad, InOut(Power(2)), true},
    {"InCubic", Ease::InCubic, Power(3), true},
    {"OutCubic", Ease::OutCubic, Out(Power(3)), true},
    {"InOutCubic", Ease::InOutCubic, InOut(Power(3)), true},
    {"InQuart", Ease::InQuart, Power(4), true},
    {"OutQuart", Ease::OutQuart, Out(Power(4)), true},
    {"InOutQuart", Ease::InOutQuart, InOut(Power(4)), true},
    {"InQuint", Ease::InQuint, Power(5), true},
    {"OutQuint", Ease::OutQuint, Out(Power(5)), true},
    {"InOutQuint", Ease::InOutQuint, InOut(Power(5)), true},
    {"InExpo", Ease::InExpo, ExpoIn, true},
    {"OutExpo", Ease::OutExpo, Out(ExpoIn), true},
    {"InOutExpo", Ease::InOutExpo, InOut(ExpoIn), true},
    {"InCirc", Ease::InCirc, CircIn, true},
    {"OutCirc", Ease::OutCirc, Out(CircIn), true},
    {"InOutCirc", Ease::InOutCirc, InOut(CircIn), true},
    {"InBack", Ease::InBack, BackIn(kS), true},
    {"OutBack", Ease::OutBack, Out(BackIn(kS)), true},
    {"InOutBack", Ease::InOutBack, InOut(BackIn(kS * 1.525)), true},
    {"InElastic", Ease::InElastic, [](double t) { return ElasticIn(t); }, true},
    {"OutElastic", Ease::OutElastic, [](double t) { return ElasticOut(t); }, true},
    {"InOutElastic", Ease::InOutElastic, [](double t) { return ElasticInOut(t); }, true},
    {"InBounce", Ease::InBounce, BounceIn, false},
    {"OutBounce", Ease::OutBounce, BounceOut, false},
    {"InOutBounce", Ease::InOutBounce, BounceInOut, false},
};

class EaseCurve : public testing::TestWithParam<EaseRow> {};

TEST_P(EaseCurve, MatchesReferenceAtQuarterPoints) {
  const EaseRow& row = GetParam();
  const float duration = 2.0f;  // not 1, so the division by the duration is exercised
  // Quarters are exact in float, so the cast adds no error of its own. The times passed are 0,
  // 0.5, 1, 1.5 and 2 seconds, and the middle one hits the joint of the in-out curves.
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const double expected = row.reference(t);
    const float actual = Evaluate(row.ease, static_cast<float>(t) * duration, duration);
    EXPECT_NEAR(actual, expected, 1e-5) << row.name << " at t = " << t;
  }
  EXPECT_NEAR(Evaluate(row.ease, 0, duration), 0.0f, 1e-6f) << row.name;
  EXPECT_NEAR(Evaluate(row.ease, duration, duration), 1.0f, 1e-6f) << row.name;
  if (row.exactEnds) {
    EXPECT_EQ(Evaluate(row.ease, 0, duration), 0.0f) << row.name;
    EXPECT_EQ(Evaluate(row.ease, duration, duration), 1.0f) << row.name;
  }
  // Outside the play the curve holds its ends; a zero duration is done at once.
  EXPECT_EQ(Evaluate(row.ease, -1, duration), Evaluate(row.ease, 0, duration)) << row.name;
  // Compared with the curve's own end value and not with 1, because rows without exactEnds may be
  // off by rounding there.
  EXPECT_EQ(Evaluate(row.ease, 5, duration), Evaluate(row.ease, duration, duration)) << row.name;
  // Exactly 1 is expected even from the rows that may round at their ends. Dividing 0 by 0 would
  // give NaN, which fails this comparison.
  EXPECT_EQ(Evaluate(row.ease, 0, 0), 1.0f) << row.name;
}

// The generator replaces the numeric suffix with the row's name, so a failing ease can be picked
// out by a test filter.
INSTANTIATE_TEST_SUITE_P(AllEases, EaseCurve, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EaseParameters, ElasticPeriodInSecondsAmplitudeAndBackOvershoot) {
  // Period is in seconds: 0.8 s over 2 s is the same curve as 0.4 s over 1 s.
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutElastic, 0.6f, 2.0f, kS, 0.8f),
                  Evaluate(Ease::OutElastic, 0.3f, 1.0f, kS, 0.4f));
  // A period of 0 asks for the default, which is why those cases expect 0.3 or, for in-out, 0.45.
  // The amplitude slot carries the overshoot for the back eases.
  struct Case {
    const char* name;
    Ease ease;
    float t, amplitude, period;
    double expected;
  };
  // The duration is 1 s in these cases, so periods in seconds and as a fraction of the play
  // coincide. Worked example for overshoot 3 at 0.8: 1 - in(0.2) = 1 - 0.04 * (0.8 - 3) = 1.088.
  const Case cases[] = {
      {"custom period", Ease::OutElastic, 0.3f, kS, 0.4f, ElasticOut(0.3, Shape(kS, 0.4))},
      {"amplitude below 1 counts as 1", Ease::InElastic, 0.7f, 0.5f, 0, ElasticIn(0.7, Shape(1, 0.3))},
      {"large amplitude", Ease::InOutElastic, 0.6f, 3.0f, 0, ElasticInOut(0.6, Shape(3, 0.45))},
      {"in-out default period differs", Ease::InOutElastic, 0.3f, kS, 0, ElasticInOut(0.3, Shape(kS, 0.45))},
      {"back without overshoot is cubic", Ease::InBack, 0.4f, 0, 0, std::pow(0.4, 3)},
      {"back overshoot 3", Ease::OutBack, 0.8f, 3, 0, Out(BackIn(3))(0.8)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t, 1.0f, c.amplitude, c.period), c.expected, 1e-5) << c.name;
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f, 1.0f), 1.0f) << "back overshoots the end";
}

// ---- Shake and punch -----------------------------------------------------------------------------

void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

float Total(const std::vector<ShakeSegment>& legs) {
  float sum = 0;
  for (const ShakeSegment& leg : legs) sum += leg.duration;
  return sum;
}

TEST(Shake, ShortShakeHasTwoLegsOfOneAndTwoThirtieths) {
  random::Seed(1);
  // Two swings a second over 0.1 s come to less than one leg, so the minimum of two applies. The
  // legs are weighted 1 and 2 out of 3, hence 1/30 s and 2/30 s.
  const std::vector<ShakeSegment> legs = ShakeSegments(0.1f, glm::vec3(10), 2, 0);
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_NEAR(legs[0].duration, 1.0f / 30.0f, 1e-7f);
  EXPECT_NEAR(legs[1].duration, 2.0f / 30.0f, 1e-7f);
  // Randomness 0: no tilt, so the first offset is (10 cos a, 10 sin a, 0).
  EXPECT_NEAR(glm::length(legs[0].offset), 10.0f, 1e-5f);
  EXPECT_NEAR(legs[0].offset.z, 0.0f, 1e-5f);
  EXPECT_EQ(legs[1].offset, glm::vec3(0)) << "the shake ends exactly on the start value";
}

TEST(Shake, LegsFadeAndAlternate) {
  random::Seed(2);
  const std::vector<ShakeSegment> legs = ShakeSegments(1.0f, glm::vec3(1), 10, 0, true);
  ASSERT_EQ(legs.size(), 10u);
  EXPECT_NEAR(Total(legs), 1.0f, 1e-6f);
  // The last leg is left out because it returns to zero instead of keeping the 0.1 the fade
  // formula would give. The expected vector is the previous one reversed and rescaled by the ratio
  // of the two lengths, 0.9 / 1.0 for leg 1.
  for (size_t i = 0; i + 1 < legs.size(); ++i) {
    EXPECT_NEAR(legs[i].duration, (i + 1) / 55.0f, 1e-6f) << "leg " << i;  // weights 1..10 over 55
    EXPECT_NEAR(glm::length(legs[i].offset), 1.0f - i / 10.0f, 1e-5f) << "leg " << i;
    // Without randomness each swing is exactly opposite the previous one.
    if (i > 0)
      ExpectVec(legs[i].offset, -legs[i - 1].offset * (1.0f - i / 10.0f) / (1.0f - (i - 1) / 10.0f), 1e-5f,
                "leg " + std::to_string(i));
  }
  EXPECT_EQ(legs.back().offset, glm::vec3(0));
}

TEST(Shake, WithoutFadeLegsAreEqualAndFullStrength) {
  random::Seed(3);
  const std::vector<ShakeSegment> legs = ShakeSegments(0.5f, glm::vec3(2), 10, 90, false);
  ASSERT_EQ(legs.size(), 5u);
  for (size_t i = 0; i + 1 < legs.size(); ++i) {
    EXPECT_NEAR(legs[i].duration, 0.1f, 1e-6f);
    // A uniform strength s scales a unit direction: length 2, whatever the random tilt.
    EXPECT_NEAR(glm::length(legs[i].offset), 2.0f, 1e-5f) << "leg " << i;
  }
}

TEST(Shake, PerAxisStrengthScalesEachAxisAndZeroAxesStayStill) {
  random::Seed(4);
  // A zero strength must cancel its axis exactly. The bound of 5 holds because the direction being
  // scaled has unit length.
  for (const ShakeSegment& leg : ShakeSegments(1.0f, {0, 5, 0}, 10, 90)) {
    EXPECT_EQ(leg.offset.x, 0.0f);
    EXPECT_EQ(leg.offset.z, 0.0f);
    EXPECT_LE(std::abs(leg.offset.y), 5.0f);
  }
  // The same draws with strength (1, 1, 1) give the unit directions the vector strength scales.
  random::Seed(5);
  // Both calls need the same seed, duration, vibrato and randomness, otherwise the draws would not
  // pair up leg by leg.
  const std::vector<ShakeSegment> unit = ShakeSegments(1.0f, glm::vec3(1), 10, 45);
  random::Seed(5);
  const std::vector<ShakeSegment> scaled = ShakeSegments(1.0f, {2, 3, 4}, 10, 45);
  ASSERT_EQ(unit.size(), scaled.size());
  for (size_t i = 0; i < unit.size(); ++i)
    ExpectVec(scaled[i].offset, unit[i].offset * glm::vec3(2, 3, 4), 1e-6f, "leg");
}

TEST(Shake, CountLimitsAndDegenerateInput) {
  random::Seed(6);
  // 10 x 0.05 is half a leg, which rounds down to none before the minimum applies.
  EXPECT_EQ(ShakeSegments(0.05f, glm::vec3(1)).size(), 2u) << "at least two legs";
  EXPECT_EQ(ShakeSegments(0.35f, glm::vec3(1)).size(), 3u) << "floor(10 x 0.35)";
  const std::vector<ShakeSegment> instant = ShakeSegments(0.0f, glm::vec3(1));
  ASSERT_EQ(instant.size(), 2u);
  EXPECT_EQ(Total(instant), 0.0f);
  // The capture has to exist before the capped call to see its message. That call asks for 1e12
  // legs, more than a 32-bit int can hold.
  log::ScopedCapture capture;
  EXPECT_EQ(ShakeSegments(1e9f, glm::vec3(1), 1000).size(), 10000u) << "capped";
  EXPECT_EQ(capture.Count("Shake"), 1) << "the cap is reported";
}

TEST(Punch, OutBackAndForthShrinking) {
  const glm::vec3 p(0, 2, 0);
  const std::vector<ShakeSegment> legs = PunchSegments(p, 0.5f, 10, 1);
  ASSERT_EQ(legs.size(), 5u);
  // Leg i has strength 1 - i / 5 with alternating sign, and the last leg returns to rest.
  // Durations follow the weights 1 to 5 out of 15, so the first leg lasts 1/30 s.
  const float factors[] = {1, -0.8f, 0.6f, -0.4f, 0};
  for (size_t i = 0; i < legs.size(); ++i) {
    ExpectVec(legs[i].offset, p * factors[i], 1e-6f, "leg " + std::to_string(i));
    EXPECT_NEAR(legs[i].duration, 0.5f * (i + 1) / 15.0f, 1e-6f);
  }
  // Elasticity scales the swings against the punch and leaves the others alone: -0.8 * 0.5 = -0.4
  // for leg 1, while leg 2 keeps 0.6.
  const std::vector<ShakeSegment> soft = PunchSegments(p, 0.5f, 10, 0.5f);
  ExpectVec(soft[1].offset, p * -0.4f, 1e-6f, "elastic half: back swing halved");
  ExpectVec(soft[2].offset, p * 0.6f, 1e-6f, "forward swing unchanged");
  const std::vector<ShakeSegment> hard = PunchSegments(p, 0.5f, 10, 3);
  ExpectVec(hard[1].offset, p * -0.8f, 1e-6f, "elasticity clamped to 1");
  // A zero punch has no direction to normalize. A NaN from trying would fail this comparison.
  for (const ShakeSegment& leg : PunchSegments(glm::vec3(0), 0.5f)) EXPECT_EQ(leg.offset, glm::vec3(0));
}

TEST(Segments, OffsetRunsThroughEachLegWithItsEase) {
  // The legs end at 0.2, 0.6 and 1.0 s. Each starts from the offset the previous one reached, and
  // the first starts from zero.
  const std::vector<ShakeSegment> legs = {{{1, 0, 0}, 0.2f}, {{-1, 0, 0}, 0.4f}, {{0, 0, 0}, 0.4f}};
  struct Case {
    float elapsed;
    Ease ease;
    glm::vec3 expected;
  };
  // At 0.5 s the second leg is three quarters done: 1 - 2 * 0.75 = -0.5. At 0.4 s InQuad turns its
  // half into 0.25, giving 1 - 2 * 0.25 = 0.5. Times outside the list hold zero before it and the
  // last offset after it.
  const Case cases[] = {
      {-0.1f, Ease::Linear, {0, 0, 0}},     {0.0f, Ease::Linear, {0, 0, 0}},
      {0.1f, Ease::Linear, {0.5f, 0, 0}},   {0.2f, Ease::Linear, {1, 0, 0}},
      {0.4f, Ease::Linear, {0, 0, 0}},      {0.5f, Ease::Linear, {-0.5f, 0, 0}},
      {0.1f, Ease::OutQuad, {0.75f, 0, 0}}, {0.4f, Ease::InQuad, {0.5f, 0, 0}},
      {1.0f, Ease::Linear, {0, 0, 0}},      {7.0f, Ease::OutQuad, {0, 0, 0}},
  };
  for (const Case& c : cases)
    ExpectVec(SegmentsOffset(legs, c.elapsed, c.ease), c.expected, 1e-5f, std::to_string(c.elapsed));
}

}  // namespace
}  // namespace bw::tween
