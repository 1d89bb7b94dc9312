/*
 * Checks that log captures nest: the innermost live one takes the lines, and the outer resumes
 * once it ends.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureCollectsExactLinesAndNests) {
  bw::log::ScopedCapture outer;
  bw::log::Line("level 3");
  {
    bw::log::ScopedCapture inner;
    bw::log::Line("inner");
    EXPECT_EQ(inner.Lines(), std::vector<std::string>{"inner"});
  }
  bw::log::Line("after");
  EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"level 3", "after"}));
}
