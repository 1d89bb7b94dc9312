#pragma once
// glm's quaternion formulas written out so that they inline in the physics step: in an optimised
// build glm's own functions stay calls (a product, a rotated vector and a constructor each), and
// the step makes a few hundred of them. Each gives glm's result to the bit (the same operations
// in the same order; tests/platform/physics/glm_inline_test.cpp compares them), so swapping one
// for the other changes no trajectory.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace bw::physics::detail {

/// glm's p * q.
inline glm::quat QuatMul(const glm::quat& p, const glm::quat& q) {
  glm::quat r;
  r.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
  r.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
  r.y = p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z;
  r.z = p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x;
  return r;
}

/// glm's cross(a, b).
inline glm::vec3 Cross(glm::vec3 a, glm::vec3 b) {
  return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

/// glm's q * v.
inline glm::vec3 QuatRotate(const glm::quat& q, glm::vec3 v) {
  const glm::vec3 u(q.x, q.y, q.z);
  const glm::vec3 uv = Cross(u, v);
  const glm::vec3 uuv = Cross(u, uv);
  return {v.x + (uv.x * q.w + uuv.x) * 2.0f, v.y + (uv.y * q.w + uuv.y) * 2.0f,
          v.z + (uv.z * q.w + uuv.z) * 2.0f};
}

/// glm's angleAxis(radians(degrees), (1, 0, 0)): math::AngleAxis about +X, whose axis needs no
/// normalising.
inline glm::quat AboutX(float degrees) {
  const float half = glm::radians(degrees) * 0.5f;
  const float s = std::sin(half);
  glm::quat r;
  r.w = std::cos(half);
  r.x = 1.0f * s;
  r.y = 0.0f * s;
  r.z = 0.0f * s;
  return r;
}

}  // namespace bw::physics::detail
