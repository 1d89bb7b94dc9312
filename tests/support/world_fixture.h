#pragma once
// A World stepped at 60 frames per second, with the log captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/log/log.h"

namespace bw::test {

/// One frame at the game's 60 frames per second.
inline constexpr double kFrame = 1.0 / 60.0;

class WorldTest : public ::testing::Test {
 protected:
  /// Runs frames of exactly 1/60 s (the first frame of a world has delta 0).
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
  }
  /// Runs frames until game time reaches `seconds` (at least one frame).
  void RunFor(double seconds) {
    const double end = world.timeDouble() + seconds;
    do world.Step(1.0 / 60.0);
    while (world.timeDouble() < end - 1e-9);
  }
  /// Callback records; declared before the world so that they outlive its final callbacks.
  std::vector<std::string> trace;
  bool Traced(const std::string& e) const { return std::find(trace.begin(), trace.end(), e) != trace.end(); }
  log::ScopedCapture logs;
  World world;
};

}  // namespace bw::test
