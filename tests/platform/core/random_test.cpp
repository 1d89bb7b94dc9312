#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <vector>

namespace bw::random {
namespace {

// A mixed sequence of draws; one seed must always give the same one.
std::vector<double> Draws() {
  std::vector<double> out;
  for (int i = 0; i < 8; ++i) {
    out.push_back(Range(0, 100));
    out.push_back(Range(-1.0f, 1.0f));
    out.push_back(Value());
  }
  return out;
}

TEST(Random, SameSeedSameSequence) {
  Seed(7);
  const std::vector<double> first = Draws();
  Seed(123);
  const std::vector<double> other = Draws();
  Seed(7);
  EXPECT_EQ(Draws(), first);
  EXPECT_NE(other, first);
}

TEST(Random, SequenceIsPinnedForTheDefaultSeed) {
  // Recorded runs and playthroughs depend on these exact numbers: the raw generator is std::mt19937
  // (fixed by the standard), the mappings are ours. A change here changes every seeded run. The numbers
  // were computed apart from this code, from the published Mersenne Twister recurrence.
  Seed(kDefaultSeed);
  const std::array<int, 6> ints = {Range(0, 10), Range(0, 10),      Range(0, 10),
                                   Range(-5, 5), Range(0, 1000000), Range(10, 0)};
  const std::array<int, 6> expected = {0, 1, 5, -2, 925284, 3};
  EXPECT_EQ(ints, expected);
  EXPECT_FLOAT_EQ(Value(), 0.20456028f);
  EXPECT_FLOAT_EQ(Range(2.0f, 4.0f), 3.6528723f);
}

TEST(Random, IntegerRangeExcludesMaxAndMirrorsWhenReversed) {
  Seed(99);
  struct Case {
    int min, max, lo, hi;  // every value in [lo, hi] must come out, nothing else
  };
  const Case cases[] = {{0, 3, 0, 2}, {-2, 2, -2, 1}, {3, 0, 1, 3}, {5, 5, 5, 5}, {-1, -4, -3, -1}};
  for (const Case& c : cases) {
    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[Range(c.min, c.max)];
    EXPECT_EQ(seen.begin()->first, c.lo) << c.min << ".." << c.max;
    EXPECT_EQ(seen.rbegin()->first, c.hi) << c.min << ".." << c.max;
    EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo + 1) << c.min << ".." << c.max;
  }
}

TEST(Random, IntegerRangeIsEvenAndSurvivesTheFullSpan) {
  Seed(4);
  std::array<int, 4> counts{};
  for (int i = 0; i < 8000; ++i) ++counts[static_cast<size_t>(Range(0, 4))];
  for (int n : counts) EXPECT_NEAR(n, 2000, 150);
  for (int i = 0; i < 100; ++i) {
    EXPECT_LT(Range(INT_MIN, INT_MAX), INT_MAX);
    EXPECT_GT(Range(INT_MAX, INT_MIN), INT_MIN);
  }
}

TEST(Random, FloatRangesStayInsideBothEnds) {
  Seed(11);
  float lowest = 1, highest = 0;
  for (int i = 0; i < 5000; ++i) {
    const float v = Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = std::min(lowest, v), highest = std::max(highest, v);
    const float r = Range(-3.0f, 7.0f);
    ASSERT_GE(r, -3.0f);
    ASSERT_LE(r, 7.0f);
    const float back = Range(1.0f, 0.5f);
    ASSERT_GE(back, 0.5f);
    ASSERT_LE(back, 1.0f);
  }
  EXPECT_LT(lowest, 0.01f);
  EXPECT_GT(highest, 0.99f);
  EXPECT_EQ(Range(2.5f, 2.5f), 2.5f);
}

}  // namespace
}  // namespace bw::random
