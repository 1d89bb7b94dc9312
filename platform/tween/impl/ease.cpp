/*
 * Turns elapsed time into animation progress, and builds and samples the leg lists behind shakes
 * and punches. Evaluate maps a time within a duration to an eased fraction that is 0 at the start
 * and 1 at the end, though back and elastic curves leave that range in between. ShakeSegments and
 * PunchSegments first settle a leg count, then share the duration out among the legs, then fill in
 * the offsets. SegmentsOffset later walks such a list and eases each leg with Evaluate. Nothing is
 * kept between calls here; the one outside input is the random source that ShakeSegments draws
 * from.
 */
#include "platform/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>
#include <string>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/log/log.h"

namespace bw::tween {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = 0.5f * kPi;
constexpr int kMaxSegments = 10000;

// Four parabolas with the same steepness, 7.5625 = 2.75², each shifted so that neighbours meet at
// exactly 1. The first reaches 1 at t = 1/2.75. The second bottoms out at 0.75 in its middle, and
// half its width, 0.5/2.75, adds 7.5625 × (0.5/2.75)² = 0.25, which is 1 again. Changing one
// constant alone opens a jump between arcs.
float OutBounce(float t) {
  if (t < 1.0f / 2.75f) return 7.5625f * t * t;
  if (t < 2.0f / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
float InBounce(float t) { return 1.0f - OutBounce(1.0f - t); }

// Elastic shape: amplitude A and phase σ (in units of the duration) from the period fraction P.
struct Elastic {
  float amplitude, sigma;
};
// The phase makes the sine start at -1/amplitude, so that amplitude times sine cancels the
// constant 1 and the curve begins at 0. An amplitude below 1 would hand asin an argument above 1
// and yield NaN, so it is raised to 1; asin(1) is π/2, which turns the general formula into
// periodFraction / 4.
Elastic ElasticShape(float amplitude, float periodFraction) {
  if (amplitude < 1.0f) return {1.0f, periodFraction / 4.0f};
  return {amplitude, periodFraction / kTwoPi * std::asin(1.0f / amplitude)};
}

float Pow2(float x) { return std::exp2(x); }

}  // namespace

float Evaluate(Ease ease, float time, float duration, float overshootOrAmplitude, float period) {
  // Written as a negated comparison so that NaN is caught along with zero and negative durations.
  // Such a tween counts as finished, and the divisions by duration below never see zero.
  if (!(duration > 0.0f)) return 1.0f;
  const float t = std::clamp(time / duration, 0.0f, 1.0f);
  const float s = overshootOrAmplitude;
  // Runs from 0 to 2, so the in-out cases play the ease-in for u below 1 and the ease-out above
  // it, each scaled to half the height.
  const float u = 2.0f * t;
  switch (ease) {
    case Ease::Linear:
      return t;

    case Ease::InSine:
      return 1.0f - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) / 2.0f;

    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return -t * (t - 2.0f);
    case Ease::InOutQuad:
      // Both halves give 0.5 at u = 1. At t = 0.75, u is 1.5 and the second half gives -((0.5 ×
      // -1.5) - 1) / 2 = 0.875.
      return u < 1.0f ? u * u / 2.0f : -((u - 1.0f) * (u - 3.0f) - 1.0f) / 2.0f;

    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float v = t - 1.0f;
      return v * v * v + 1.0f;
    }
    case Ease::InOutCubic: {
      if (u < 1.0f) return u * u * u / 2.0f;
      const float v = u - 2.0f;
      return (v * v * v + 2.0f) / 2.0f;
    }

    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart: {
      const float v = t - 1.0f;
      return 1.0f - v * v * v * v;
    }
    case Ease::InOutQuart: {
      if (u < 1.0f) return u * u * u * u / 2.0f;
      const float v = u - 2.0f;
      return -(v * v * v * v - 2.0f) / 2.0f;
    }

    case Ease::InQuint:
      return t * t * t * t * t;
    case Ease::OutQuint: {
      const float v = t - 1.0f;
      return v * v * v * v * v + 1.0f;
    }
    case Ease::InOutQuint: {
      if (u < 1.0f) return u * u * u * u * u / 2.0f;
      const float v = u - 2.0f;
      return (v * v * v * v * v + 2.0f) / 2.0f;
    }

    // 2^(10(t−1)) is 2^-10 at t = 0, not 0: the ends are pinned explicitly.
    case Ease::InExpo:
      return t == 0.0f ? 0.0f : Pow2(10.0f * (t - 1.0f));
    case Ease::OutExpo:
      // Without the pin the curve would stop at 1 - 2^-10, about 0.999, and the tween would rest
      // just short of its end value.
      return t == 1.0f ? 1.0f : 1.0f - Pow2(-10.0f * t);
    case Ease::InOutExpo:
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      return u < 1.0f ? Pow2(10.0f * (u - 1.0f)) / 2.0f : (2.0f - Pow2(-10.0f * (u - 1.0f))) / 2.0f;

    case Ease::InCirc:
      return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: {
      const float v = t - 1.0f;
      return std::sqrt(1.0f - v * v);
    }
    case Ease::InOutCirc: {
      if (u < 1.0f) return (1.0f - std::sqrt(1.0f - u * u)) / 2.0f;
      const float v = u - 2.0f;
      return (std::sqrt(1.0f - v * v) + 1.0f) / 2.0f;
    }

    case Ease::InBack:
      // Negative while t is below s / (s + 1). With s = 1.70158 and t = 0.5 it gives 0.25 ×
      // (1.35079 - 1.70158), about -0.088, so callers must accept values outside 0 to 1.
      return t * t * ((s + 1.0f) * t - s);
    case Ease::OutBack: {
      const float v = t - 1.0f;
      return v * v * ((s + 1.0f) * v + s) + 1.0f;
    }
    case Ease::InOutBack: {
      // Each half is scaled down by 2, which would halve the overshoot as well. The larger factor
      // makes up for it: s = 1.70158 dips about 10% in InBack, and k = 2.595 dips about 20% before
      // halving, so again about 10%.
      const float k = s * 1.525f;
      if (u < 1.0f) return u * u * ((k + 1.0f) * u - k) / 2.0f;
      const float v = u - 2.0f;
      return (v * v * ((k + 1.0f) * v + k) + 2.0f) / 2.0f;
    }

    case Ease::InElastic: {
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      // The period arrives in seconds and becomes a fraction of the duration, to match t: 0.6 s
      // over 2 s is 0.3. Zero selects the default fraction and also keeps the division by p below
      // away from zero.
      const float p = period == 0.0f ? 0.3f : period / duration;
      const Elastic e = ElasticShape(s, p);
      return -e.amplitude * Pow2(10.0f * (t - 1.0f)) * std::sin((t - 1.0f - e.sigma) * kTwoPi / p);
    }
    case Ease::OutElastic: {
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      const float p = period == 0.0f ? 0.3f : period / duration;
      const Elastic e = ElasticShape(s, p);
      return e.amplitude * Pow2(-10.0f * t) * std::sin((t - e.sigma) * kTwoPi / p) + 1.0f;
    }
    case Ease::InOutElastic: {
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      const float p = period == 0.0f ? 0.45f : period / duration;
      const Elastic e = ElasticShape(s, p);
      // The wave is centred on the midpoint. At u = 1 it equals -1/amplitude, so both branches
      // below give 0.5 and join without a jump.
      const float wave = std::sin((u - 1.0f - e.sigma) * kTwoPi / p);
      if (u < 1.0f) return -e.amplitude * Pow2(10.0f * (u - 1.0f)) * wave / 2.0f;
      return e.amplitude * Pow2(-10.0f * (u - 1.0f)) * wave / 2.0f + 1.0f;
    }

    case Ease::InBounce:
      return InBounce(t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? InBounce(u) / 2.0f : OutBounce(u - 1.0f) / 2.0f + 0.5f;
  }
  return t;  // a value outside the enumeration eases linearly
}

namespace {

// Legs per second times seconds, rounded down: 15 over 0.5 s gives 7. At least 2 are returned,
// because the last leg is reserved for the way back and one more is needed to move at all.
int SegmentCount(int vibrato, float duration) {
  const int n = math::FloatToInt(std::floor(static_cast<float>(vibrato) * duration));
  if (n > kMaxSegments) {
    log::Line("Shake: " + std::to_string(n) + " segments requested (vibrato " + std::to_string(vibrato) +
              " over " + std::to_string(duration) + " s), using " + std::to_string(kMaxSegments));
    return kMaxSegments;
  }
  return std::max(n, 2);
}

// Leg durations by weight (i / n under fade-out, equal otherwise), scaled to sum to `duration`.
std::vector<ShakeSegment> Legs(int n, float duration, bool growing) {
  std::vector<ShakeSegment> legs(static_cast<size_t>(n), ShakeSegment{glm::vec3(0.0f), 0.0f});
  if (!(duration > 0.0f) || !std::isfinite(duration)) return legs;  // zero-length shake: all legs instant
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float weight = growing ? duration * static_cast<float>(i + 1) / static_cast<float>(n)
                                 : duration / static_cast<float>(n);
    legs[static_cast<size_t>(i)].duration = weight;
    sum += weight;
  }
  // Growing weights for n = 4 over 1 s are 0.25, 0.5, 0.75 and 1, which sum to 2.5; the scale 0.4
  // turns them into 0.1, 0.2, 0.3 and 0.4 s.
  const float scale = duration / sum;
  for (ShakeSegment& leg : legs) leg.duration *= scale;
  return legs;
}

}  // namespace

std::vector<ShakeSegment> ShakeSegments(float duration, glm::vec3 strength, int vibrato, float randomness,
                                        bool fadeOut) {
  const int n = SegmentCount(vibrato, duration);
  std::vector<ShakeSegment> legs = Legs(n, duration, fadeOut);
  const float decay = 1.0f / static_cast<float>(n);
  float angle = random::Range(0.0f, 360.0f);
  float fade = 1.0f;
  for (int i = 0; i + 1 < n; ++i) {
    // Each leg swings roughly opposite to the previous one; per leg the angle is drawn before the tilt.
    if (i > 0) angle = angle - 180.0f + random::Range(-randomness, randomness);
    const glm::quat tilt = math::AngleAxis(random::Range(-randomness, randomness), glm::vec3(0, 1, 0));
    const float a = glm::radians(angle);
    const glm::vec3 direction = tilt * glm::vec3(std::cos(a), std::sin(a), 0.0f);
    // The product is per axis, so an axis with zero strength stays still. With fade-out and n = 5
    // the fades are 1, 0.8, 0.6 and 0.4.
    legs[static_cast<size_t>(i)].offset = direction * strength * fade;
    if (fadeOut) fade -= decay;
  }
  return legs;  // the last leg keeps offset zero: the shake ends exactly on the start value
}

// Swings along one line with no random draws, always on growing legs. Odd legs go to the opposite
// side, scaled by elasticity: for n = 5 and elasticity 0.5 the multiples of direction are 1, -0.4,
// 0.6, -0.2 and 0. With elasticity 0 the odd legs only return to the start.
std::vector<ShakeSegment> PunchSegments(glm::vec3 direction, float duration, int vibrato, float elasticity) {
  const int n = SegmentCount(vibrato, duration);
  std::vector<ShakeSegment> legs = Legs(n, duration, true);
  const float e = math::Clamp01(elasticity);
  const float decay = 1.0f / static_cast<float>(n);
  float fade = 1.0f;
  for (int i = 0; i + 1 < n; ++i) {
    glm::vec3& offset = legs[static_cast<size_t>(i)].offset;
    if (i == 0)
      offset = direction;
    else if (i % 2 == 1)
      offset = -direction * (fade * e);
    else
      offset = direction * fade;
    fade -= decay;
  }
  return legs;
}

glm::vec3 SegmentsOffset(std::span<const ShakeSegment> segments, float elapsed, Ease ease) {
  glm::vec3 from(0.0f);
  for (const ShakeSegment& leg : segments) {
    // Strictly less, so zero-length legs are stepped over and a time exactly on a boundary belongs
    // to the next leg. With legs of 0.1 and 0.2 s, 0.2 s elapsed leaves 0.1 for the second leg,
    // halfway through it.
    if (elapsed < leg.duration) {
      return from + (leg.offset - from) * Evaluate(ease, std::max(elapsed, 0.0f), leg.duration);
    }
    elapsed -= leg.duration;
    from = leg.offset;
  }
  // Reached once the time has used up every leg, including when rounding makes the legs sum to
  // slightly less than the duration. For shakes and punches the last offset is zero.
  return segments.empty() ? glm::vec3(0.0f) : segments.back().offset;
}

}  // namespace bw::tween
