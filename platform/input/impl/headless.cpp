/*
 * Steps a World by a fixed delta until an outcome is known, a limit is reached or a callback stops
 * it, then formats the result as one line of text. Frame time is summed apart from game time, so a
 * run whose game time stands still or crawls still ends at the cap.
 */
#include "platform/input/headless.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/os/outcome.h"

namespace bw::input {

RunResult RunUntilOutcome(World& world, const RunLimits& limits) {
  const auto wallStart = std::chrono::steady_clock::now();
  world.Service<InputService>().SetFrameDelta(limits.frameDelta);
  RunResult result;
  const double frameTimeCap = limits.seconds * limits.frameTimeFactor;
  double frameTime = 0;
  std::optional<double> endAt;  // game time at which the run ends, once the outcome is known
  while (true) {
    world.Step(limits.frameDelta);
    ++result.frames;
    frameTime += limits.frameDelta;
    const double now = world.timeDouble();
    // The end is set once. With an outcome at 10 s and a tail of 2 s the run stops at 12 s, even
    // past limits.seconds, because only the frame-time cap and afterFrame still apply.
    if (!endAt && (limits.finished ? limits.finished() : bw::os::Outcome().has_value()))
      endAt = now + limits.tailSeconds;
    if (endAt ? now >= *endAt - 1e-9 : now >= limits.seconds - 1e-9) break;
    if (frameTime >= frameTimeCap - 1e-9) break;
    if (limits.afterFrame && limits.afterFrame()) break;
  }
  result.outcome = bw::os::Outcome().value_or("running");
  result.gameTime = world.timeDouble();
  result.wallTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return result;
}

std::string OutcomeLine(const RunResult& result, int played, int requested) {
  char text[200];
  char asked[32] = "";
  if (requested != played) std::snprintf(asked, sizeof asked, " requested=%d", requested);
  std::snprintf(text, sizeof text, "outcome: %s level=%d%s game_time=%.2f wall_time=%.2f",
                result.outcome.c_str(), played, asked, result.gameTime, result.wallTime);
  return text;
}

}  // namespace bw::input
