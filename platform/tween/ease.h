#pragma once
// Ease curves and the offset paths of shakes and punches: pure functions the tween system drives.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace bw::tween {

// One ease family a line.
// clang-format off
/// Curve of a tween: how far along the change it is at each moment. The tween default is OutQuad.
enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
// clang-format on

/// Fraction of the change done at `time` seconds into a play of `duration` seconds: 0 at the start,
/// 1 at the end (back and elastic leave [0, 1] in between). `time` is clamped to [0, duration]; a
/// duration of 0 or less gives 1 (done at once).
/// `overshootOrAmplitude`: the overshoot of back eases and the amplitude of elastic ones (default 1.70158;
/// an amplitude below 1 counts as 1). `period`: elastic period in seconds; 0 means 0.3 of the duration
/// (0.45 for InOutElastic).
float Evaluate(Ease ease, float time, float duration, float overshootOrAmplitude = 1.70158f,
               float period = 0);

/// One leg of a shake or punch: the value moves from the previous leg's offset (zero before the first)
/// to `offset`, relative to the start value, in `duration` seconds.
struct ShakeSegment {
  glm::vec3 offset;
  float duration;
};

/// Legs of a shake of `duration` seconds: floor(vibrato · duration) legs (at least 2, at most 10000),
/// the last one back to zero; durations sum to `duration`, growing leg by leg under fade-out, equal
/// without. `strength` is per axis: each offset is a unit shake direction scaled axis by axis, so
/// strength (s, s, s) is the plain shake of strength s and a zero axis never moves. Under fade-out the
/// offsets shrink by strength/n per leg. `randomness` in degrees. Draws from bw::random.
std::vector<ShakeSegment> ShakeSegments(float duration, glm::vec3 strength, int vibrato = 10,
                                        float randomness = 90, bool fadeOut = true);

/// Legs of a punch towards `direction` for `duration` seconds: out to `direction`, then alternately back
/// past the start (scaled by `elasticity`, clamped to [0, 1]) and forward again, shrinking by 1/n of the
/// direction per leg, the last leg back to zero. Leg count and durations as a fading shake.
std::vector<ShakeSegment> PunchSegments(glm::vec3 direction, float duration, int vibrato = 10,
                                        float elasticity = 1);

/// Offset from the start value `elapsed` seconds into the legs, each leg eased over its own duration
/// with `ease` (a shake tween passes its own ease). Zero before the start and from the end on.
glm::vec3 SegmentsOffset(std::span<const ShakeSegment> segments, float elapsed, Ease ease = Ease::OutQuad);

}  // namespace bw::tween
