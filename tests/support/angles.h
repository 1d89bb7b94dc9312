#pragma once
// Angle comparison for tests: Euler angles read back in [0, 360), so compare them round the circle.
#include <cmath>

#include <gtest/gtest.h>

namespace bw::test {

/// a and b name the same angle in degrees, within a thousandth of a degree.
inline ::testing::AssertionResult SameAngle(float a, float b) {
  const float d = std::fabs(std::remainder(a - b, 360.0f));
  if (d < 1e-3f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " is not " << b;
}

}  // namespace bw::test
