// The physics step's written-out quaternion formulas give glm's own results to the bit, so that
// using them changes no trajectory: signed zeros, half turns, unnormalised and tiny values, and a
// spread of ordinary ones.
#include "platform/physics/impl/glm_inline.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace bw::physics::detail {
namespace {

// Compares the first n components by bit pattern, because == calls 0.0 and -0.0 equal and a NaN
// unequal to itself; either would blur the exact match these tests ask for.
template <class V>
void ExpectBits(const V& actual, const V& expected, int n, const std::string& what) {
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(actual[i]), std::bit_cast<uint32_t>(expected[i]))
        << what << " [" << i << "]";
}

TEST(GlmInline, QuaternionFormulasAreGlmsToTheBit) {
  // glm's constructor takes w first, so {1, 0, 0, 0} is no turn and the last entry, the cosine and
  // sine of 22.5 degrees, is 45 degrees about Y. Two factors of 1e-20 multiply to 1e-40, a
  // subnormal float.
  std::vector<glm::quat> quats = {
      {1, 0, 0, 0},  {-0.0f, 0, 1, 0},       {0, -0.0f, -0.0f, 1},  {0.5f, -0.5f, 0.5f, -0.5f},
      {2, 0, -3, 0}, {1e-20f, 1e-20f, 0, 0}, {-1, -0.0f, 0, -0.0f}, {0.9238795f, 0, 0.3826834f, 0},
  };
  std::vector<glm::vec3> vecs = {
      {0, 0, 0}, {-0.0f, 0, -0.0f}, {0, 0, 1}, {1e-30f, -1e30f, 3}, {-2.5f, 0.125f, 7}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-10.0f, 10.0f);
  for (int i = 0; i < 200; ++i) {
    quats.push_back(glm::quat(spread(random), spread(random), spread(random), spread(random)));
    vecs.push_back({spread(random), spread(random), spread(random)});
  }
  for (size_t i = 0; i < quats.size(); ++i) {
    const glm::quat& p = quats[i];
    // There are 8 + 200 = 208 quaternions and 7 shares no factor with 208, so each one also serves
    // once as the right-hand factor; case 0 pairs entry 0 with entry 3.
    const glm::quat& q = quats[(i * 7 + 3) % quats.size()];
    const glm::vec3 v = vecs[i % vecs.size()], w = vecs[(i * 5 + 1) % vecs.size()];
    const std::string at = "case " + std::to_string(i);
    ExpectBits(QuatMul(p, q), p * q, 4, at + " product");
    ExpectBits(QuatRotate(p, v), p * v, 3, at + " rotated vector");
    ExpectBits(Cross(v, w), glm::cross(v, w), 3, at + " cross");
  }
  for (float degrees : {0.0f, -0.0f, 90.0f, -180.0f, 359.99f, 12.345f, -7200.5f, 1e-6f})
    ExpectBits(AboutX(degrees), math::AngleAxis(degrees, {1, 0, 0}), 4, "about X " + std::to_string(degrees));
}

}  // namespace
}  // namespace bw::physics::detail
