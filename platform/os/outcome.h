#pragma once
// The outcome of the level being played, for the headless runner and the tests.
//
// The level frame reports "complete" when its level-complete panel (or the credits) appears and
// "over" when its game-over panel appears; the headless runner watches Outcome() after every
// frame and ends the run one second of game time later. Process-wide, main thread only.
#include <optional>
#include <string>
#include <string_view>

namespace bw::os {

/// Records the outcome, "complete" or "over". The first report after ClearOutcome() stands:
/// later reports are ignored, as the first of level complete and game over decides the level.
/// Any other text is refused with one log line.
void ReportOutcome(std::string_view outcome);
/// The reported outcome, or nothing while the level is still running.
std::optional<std::string> Outcome();
/// Forgets the outcome (a new run, a test, a replay).
void ClearOutcome();

}  // namespace bw::os
