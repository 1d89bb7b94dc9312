#pragma once
// The headless frame loop: a world stepped at a fixed frame time, as fast as the machine
// allows, until the level reports its outcome (plus a tail) or a time limit.
#include <cstdint>
#include <functional>
#include <string>

namespace bw {
class World;
}

namespace bw::input {

/// The longest stretch of game time a run or an input file may ask for: one day, s. Anything
/// longer (or not finite) is a mistake that would never end.
inline constexpr double kMaxGameSeconds = 86400;

struct RunLimits {
  double seconds = 600;          ///< game time to wait for an outcome, s
  double tailSeconds = 1;        ///< game time run after the outcome, so the log shows what follows, s
  double frameDelta = 1.0 / 60;  ///< every frame's time, s
  /// A game that stands still (time scale 0) would never reach `seconds`: the run also ends
  /// after this many times `seconds` of frame time (20 covers slow motion at 0.05).
  double frameTimeFactor = 20;
  /// Called after every frame (a screenshot, a quit request); true ends the run. May be empty.
  std::function<bool()> afterFrame;
  /// When set, the run ends `tailSeconds` after this first returns true (a full game played to
  /// the end of its input file), not after the outcome.
  std::function<bool()> finished;
};

struct RunResult {
  std::string outcome;  ///< "complete", "over", or "running" when the limit came first
  double gameTime = 0;  ///< the world's game time at the end, s
  double wallTime = 0;  ///< wall-clock time the loop took, s
  uint64_t frames = 0;  ///< frames stepped by this call
};

/// Steps `world` until bw::os::Outcome() is set (or `finished` returns true) and `tailSeconds`
/// more have passed, or game
/// time reaches `seconds` (an outcome near the limit still gets its tail), or `afterFrame` says so.
RunResult RunUntilOutcome(World& world, const RunLimits& limits = {});

/// The runner's last line: "outcome: complete level=3 game_time=41.23 wall_time=0.52", with
/// the level played; when it differs from the one asked for (a stored level was corrected),
/// " requested=99" follows the level.
std::string OutcomeLine(const RunResult& result, int played, int requested);

}  // namespace bw::input
