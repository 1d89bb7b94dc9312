#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

#include "platform/log/log.h"

namespace bw::math {

namespace {

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);  // glm order: w, x, y, z

constexpr double kRadToDeg = 57.295779513082320876798;

// Maps an angle in radians to degrees in [0, 360). The wrap is done in single precision so that a
// tiny negative angle (−1e-9) that lands on 360.0f reads as 0 rather than 360.
float Degrees360(double radians) {
  float degrees = static_cast<float>(radians * kRadToDeg);
  if (degrees < 0.0f) degrees += 360.0f;
  if (degrees >= 360.0f) degrees = 0.0f;
  return degrees;
}

template <class V>
V NormalizeT(V v) {
  const float length = glm::length(v);
  return length > 1e-5f ? v / length : V(0.0f);
}

template <class V>
V MoveTowardsT(V current, V target, float maxDelta) {
  const V delta = target - current;
  const float distance = glm::length(delta);
  if (distance == 0.0f || distance <= maxDelta) return target;
  return current + delta / distance * maxDelta;
}

template <class V>
bool ApproxT(V a, V b) {
  const V d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

// The short arc: q and −q are the same rotation, interpolating towards the nearer one.
glm::quat Nearer(const glm::quat& a, const glm::quat& b) { return glm::dot(a, b) < 0.0f ? -b : b; }

}  // namespace

// ---- Rotations -------------------------------------------------------------------------------

glm::quat Euler(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // glm::angleAxis builds the usual rotation matrices, which in our left-handed frame turn clockwise
  // seen from the axis's positive end: exactly the engine's convention, no sign flips needed.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 EulerAngles(const glm::quat& rotation) {
  // The matrix is built in double from the single-precision quaternion: the noise left is that of
  // the stored rotation, not of the read-back.
  double w = rotation.w, x = rotation.x, y = rotation.y, z = rotation.z;
  const double norm = std::sqrt(w * w + x * x + y * y + z * z);
  if (norm == 0.0 || !std::isfinite(norm)) return glm::vec3(0.0f);
  w /= norm, x /= norm, y /= norm, z /= norm;
  // mRC = row R, column C of the rotation matrix acting on column vectors.
  const double m00 = 1 - 2 * (y * y + z * z);
  const double m02 = 2 * (x * z + w * y);
  const double m10 = 2 * (x * y + w * z);
  const double m11 = 1 - 2 * (x * x + z * z);
  const double m12 = 2 * (y * z - w * x);
  const double m20 = 2 * (x * z - w * y);
  const double m22 = 1 - 2 * (x * x + y * y);

  const double ex = std::asin(std::clamp(-m12, -1.0, 1.0));
  double ey, ez;
  if (std::abs(m12) > 0.999999) {
    // Looking straight up or down, turns about Y and about Z act on the same axis. We put all of it
    // into y and read z as 0, so a yaw written at x = ±90 reads back unchanged.
    ez = 0.0;
    ey = std::atan2(-m20, m00);
  } else {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  }
  return glm::vec3(Degrees360(ex), Degrees360(ey), Degrees360(ez));
}

glm::quat AngleAxis(float degrees, glm::vec3 axis) {
  const glm::vec3 unit = Normalize(axis);
  if (unit == glm::vec3(0.0f)) return kIdentity;
  return glm::angleAxis(glm::radians(degrees), unit);
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  const glm::vec3 f = Normalize(forward);
  if (f == glm::vec3(0.0f)) {
    log::Line("LookRotation: zero forward vector, using the identity rotation");
    return kIdentity;
  }
  const glm::vec3 side = glm::cross(up, f);
  if (glm::length(side) <= 1e-5f * glm::length(up)) {
    // Forward along up (or up zero): no plane to take the up from. Turning +Z onto forward by the
    // shortest arc keeps the result continuous with a forward slightly off the vertical under +Y up.
    const float d = f.z;  // dot((0, 0, 1), f)
    if (d < -0.999999f) return glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    const glm::vec3 axis = glm::cross(glm::vec3(0, 0, 1), f);
    return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
  }
  const glm::vec3 right = glm::normalize(side);
  const glm::vec3 realUp = glm::cross(f, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, realUp, f)));
}

glm::vec3 Forward(const glm::quat& rotation) { return rotation * glm::vec3(0, 0, 1); }
glm::vec3 Right(const glm::quat& rotation) { return rotation * glm::vec3(1, 0, 0); }
glm::vec3 Up(const glm::quat& rotation) { return rotation * glm::vec3(0, 1, 0); }

float Angle(const glm::quat& a, const glm::quat& b) {
  const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
  if (d > 0.999999f) return 0.0f;
  return glm::degrees(2.0f * std::acos(d));
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t) {
  // glm::slerp(x, y, a) takes the short arc and falls back to a linear mix for nearly equal inputs.
  return glm::normalize(glm::slerp(a, b, t));
}

glm::quat LerpQuat(const glm::quat& a, const glm::quat& b, float t) {
  return LerpQuatUnclamped(a, b, Clamp01(t));
}

glm::quat LerpQuatUnclamped(const glm::quat& a, const glm::quat& b, float t) {
  const glm::quat c = Nearer(a, b);
  const glm::quat mixed = a * (1.0f - t) + c * t;
  const float length = glm::length(mixed);
  return length > 0.0f ? mixed / length : kIdentity;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

// ---- Equality --------------------------------------------------------------------------------

bool Approx(glm::vec2 a, glm::vec2 b) { return ApproxT(a, b); }
bool Approx(glm::vec3 a, glm::vec3 b) { return ApproxT(a, b); }
bool Approx(const glm::quat& a, const glm::quat& b) { return glm::dot(a, b) > 0.999999f; }

// ---- Vectors ---------------------------------------------------------------------------------

glm::vec2 Normalize(glm::vec2 v) { return NormalizeT(v); }
glm::vec3 Normalize(glm::vec3 v) { return NormalizeT(v); }

float Distance(glm::vec2 a, glm::vec2 b) { return glm::length(a - b); }
float Distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }

glm::vec2 MoveTowards(glm::vec2 current, glm::vec2 target, float maxDelta) {
  return MoveTowardsT(current, target, maxDelta);
}
glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDelta) {
  return MoveTowardsT(current, target, maxDelta);
}

glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
glm::vec2 LerpUnclamped(glm::vec2 a, glm::vec2 b, float t) { return a + (b - a) * t; }
glm::vec3 LerpUnclamped(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * t; }

glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float deltaTime, float maxSpeed) {
  smoothTime = std::max(1e-4f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  glm::vec3 change = current - target;
  const glm::vec3 originalTarget = target;
  // The vector form limits the length of the change, not each axis, so diagonal moves are not faster.
  const float maxChange = maxSpeed * smoothTime;
  const float length = glm::length(change);
  if (length > maxChange) change = change / length * maxChange;
  target = current - change;
  const glm::vec3 tmp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * tmp) * k;
  glm::vec3 out = target + (change + tmp) * k;
  if (glm::dot(originalTarget - current, out - originalTarget) > 0.0f) {
    // Would pass the target: stop on it. The velocity is zero then; computing it as a difference over
    // deltaTime would divide by zero in a frame with delta 0.
    out = originalTarget;
    velocity = glm::vec3(0.0f);
  }
  return out;
}

// ---- Scalars ---------------------------------------------------------------------------------

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(1e-4f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float originalTarget = target;
  target = current - change;
  const float tmp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * tmp) * k;
  float out = target + (change + tmp) * k;
  // Passing the target snaps onto it with zero velocity; see the vector form.
  if ((originalTarget - current > 0.0f) == (out > originalTarget)) {
    out = originalTarget;
    velocity = 0.0f;
  }
  return out;
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float Fraction(double u) {
  const float f = static_cast<float>(u - std::floor(u));
  return f >= 1.0f ? 0.0f : f;  // a fraction just below 1 may round up to 1 as a float
}

float PingPong(float t, float length) { return length - std::abs(Repeat(t, length * 2.0f) - length); }

float InverseLerp(float a, float b, float value) { return a != b ? Clamp01((value - a) / (b - a)) : 0.0f; }

float DeltaAngle(float a, float b) {
  float delta = Repeat(b - a, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

bool Approximately(float a, float b) {
  const float tolerance =
      std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8.0f * std::numeric_limits<float>::denorm_min());
  return std::abs(b - a) < tolerance;
}

float Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

// std::nearbyint rounds in the current rounding mode, which the game never changes from
// round-to-nearest-even; it keeps the sign of zero (−0.5 → −0).
float Round(float x) { return std::nearbyint(x); }
int RoundToInt(float x) { return FloatToInt(Round(x)); }
int FloorToInt(float x) { return FloatToInt(std::floor(x)); }
int CeilToInt(float x) { return FloatToInt(std::ceil(x)); }

int FloatToInt(float x) {
  // A plain cast of NaN or an out-of-range value is undefined behaviour in C++; we pin it instead.
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

}  // namespace bw::math
