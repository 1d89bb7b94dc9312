#pragma once
// Vector, quaternion and scalar helpers with the game's conventions: left-handed axes
// (+X right, +Y up, +Z forward), angles in degrees, Euler angles read back in [0, 360).
// Pure functions; nothing here keeps state except the one log line of LookRotation.
#include <limits>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace bw::math {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---- Rotations -------------------------------------------------------------------------------

/// Rotation of an Euler triple in degrees: z about Z, then x about X, then y about Y, all about the
/// fixed axes: qY(y) · qX(x) · qZ(z). A positive angle turns clockwise seen from the axis's positive end
/// (forward towards right about Y, up towards forward about X, right towards up about Z).
glm::quat Euler(glm::vec3 degrees);

/// The Euler triple of a rotation, each component in degrees in [0, 360). Straight up or down
/// (|x| = 90) has no unique triple: z reads 0 and y carries the whole turn about the vertical.
/// Carries single-precision noise of about 1e-5 degrees.
glm::vec3 EulerAngles(const glm::quat& rotation);

/// Rotation by `degrees` about `axis` (normalised here; a zero axis gives identity).
glm::quat AngleAxis(float degrees, glm::vec3 axis);

/// Rotation whose forward is `forward` and whose up lies in the plane of `forward` and `up`.
/// A zero forward gives identity and one log line. A forward parallel to `up` turns +Z onto `forward`
/// by the shortest arc (looking straight up reads x = 270, straight down x = 90, y = z = 0).
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));

glm::vec3 Forward(const glm::quat& rotation);  ///< rotation · (0, 0, 1)
glm::vec3 Right(const glm::quat& rotation);    ///< rotation · (1, 0, 0)
glm::vec3 Up(const glm::quat& rotation);       ///< rotation · (0, 1, 0)

/// Angle between two rotations in degrees, [0, 180]; 0 when they are within 1e-6 of each other
/// (q and -q are the same rotation here).
float Angle(const glm::quat& a, const glm::quat& b);

/// Spherical interpolation along the shorter arc, t clamped to [0, 1], result normalised.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t);
/// Normalised linear interpolation along the shorter arc, t clamped to [0, 1].
glm::quat LerpQuat(const glm::quat& a, const glm::quat& b, float t);
glm::quat LerpQuatUnclamped(const glm::quat& a, const glm::quat& b, float t);

/// Turns `from` towards `to` by at most `maxDegrees` (negative turns away); never overshoots `to`.
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

// ---- Equality (the engine's == on vectors and rotations) -------------------------------------

/// Vectors compare equal when |a − b|² < 1e-10 (closer than 1e-5).
bool Approx(glm::vec2 a, glm::vec2 b);
bool Approx(glm::vec3 a, glm::vec3 b);
/// Rotations compare equal when dot(a, b) > 0.999999; q and −q compare unequal.
bool Approx(const glm::quat& a, const glm::quat& b);
inline bool VecEqual(glm::vec3 a, glm::vec3 b) { return Approx(a, b); }
inline bool QuatEqual(const glm::quat& a, const glm::quat& b) { return Approx(a, b); }

// ---- Vectors ---------------------------------------------------------------------------------

/// v / |v| when |v| > 1e-5, else the zero vector.
glm::vec2 Normalize(glm::vec2 v);
glm::vec3 Normalize(glm::vec3 v);

float Distance(glm::vec2 a, glm::vec2 b);  ///< |a − b|
float Distance(glm::vec3 a, glm::vec3 b);  ///< |a − b|

/// Moves `current` towards `target` by at most `maxDelta` metres; returns `target` when it is that close.
glm::vec2 MoveTowards(glm::vec2 current, glm::vec2 target, float maxDelta);
glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDelta);

/// a + (b − a) · clamp01(t).
glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float t);
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t);
/// a + (b − a) · t, t not clamped.
glm::vec2 LerpUnclamped(glm::vec2 a, glm::vec2 b, float t);
glm::vec3 LerpUnclamped(glm::vec3 a, glm::vec3 b, float t);

/// Critically damped spring towards `target`, reaching it in about `smoothTime` seconds; never overshoots.
/// `velocity` (units per second) is read and written: keep it between calls, start it at zero.
/// `deltaTime` is the step in seconds (pass the frame's delta); `maxSpeed` caps the speed (default none).
/// Note the argument order: deltaTime comes before maxSpeed.
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float deltaTime, float maxSpeed = kInfinity);

// ---- Scalars ---------------------------------------------------------------------------------

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);

float MoveTowards(float current, float target, float maxDelta);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);

/// Wraps t into [0, length]: t − floor(t / length) · length.
float Repeat(float t, float length);
/// The fractional part of `u`, in [0, 1): a texture offset that repeats every width. Taken
/// in double, since a float sum loses its fraction once it grows large.
float Fraction(double u);
/// Runs 0 → length → 0 as t grows.
float PingPong(float t, float length);
/// Where `value` lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);

/// Shortest signed turn from angle a to angle b in degrees, in (−180, 180].
float DeltaAngle(float a, float b);
/// a + DeltaAngle(a, b) · clamp01(t): interpolates the short way round (result not wrapped).
float LerpAngle(float a, float b, float t);
/// Turns `current` towards `target` the short way by at most `maxDelta` degrees.
float MoveTowardsAngle(float current, float target, float maxDelta);

/// |b − a| < max(1e-6 · max(|a|, |b|), 8 × the smallest denormal).
bool Approximately(float a, float b);

/// +1 for x ≥ 0 (Sign(0) = 1), else −1 (NaN gives −1).
float Sign(float x);

/// Nearest whole number, ties to even: 0.5 → 0, 1.5 → 2, 2.5 → 2, −0.5 → −0.
float Round(float x);
int RoundToInt(float x);  ///< Round, then FloatToInt
int FloorToInt(float x);  ///< floor, then FloatToInt
int CeilToInt(float x);   ///< ceil, then FloatToInt

/// Float to integer as a cast does: truncates toward zero (−2.7 → −2); NaN gives 0; values beyond the
/// 32-bit range saturate to INT_MIN / INT_MAX.
int FloatToInt(float x);

}  // namespace bw::math
