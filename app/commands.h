#pragma once
// The commands of the `beachworks` executable. Each returns the process exit code:
// 0 success, 1 content problems or a feature this build lacks, 2 bad arguments, input file or
// content that cannot be loaded, 3 an outcome other than the expected one, 4 out of memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace bw::app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblem = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitUnexpectedOutcome = 3;
inline constexpr int kExitOutOfMemory = 4;

/// Options of `beachworks play`; unset ones come from the input file, then the defaults.
struct PlayOptions {
  std::optional<int> level;
  bool headless = false;
  /// The whole game from the first scene of the list, as `beachworks` starts it (also the
  /// input file's "fullGame"); headless, the run lasts until the input file has played out.
  bool fullGame = false;
  std::optional<double> seconds;       ///< headless: game time to wait for the outcome (600)
  std::filesystem::path input;         ///< input file; empty: none
  std::optional<std::string> expect;   ///< "complete" or "over"; "running" with fullGame
  std::optional<uint32_t> seed;        ///< random seed (bw::random::kDefaultSeed)
  std::string screenshot;              ///< PNG path; empty: none
  std::optional<double> screenshotAt;  ///< game time of the screenshot
  /// Draw and time this many frames (after 3 warm-up frames), print the mean and the 99th
  /// percentile, then end the run. 0: no benchmark.
  int benchmarkFrames = 0;
  double benchmarkFrom = 0;  ///< game time at which the warm-up frames begin, s
  /// Record the play into this input file (docs/replays.md); empty: no recording.
  std::filesystem::path record;
  /// Record the play into the data folder's recordings (the newest 20 are kept).
  bool recordPlays = false;
  /// Play a recording made with another version of the game or other content.
  bool ignoreVersion = false;
  /// A window's game time per wall-clock second (scripts that watch a play need not wait it
  /// out); the world still steps by fixed frames, so the game is the same at any speed.
  double speed = 1;
};

/// Options of `beachworks replay`.
struct ReplayOptions {
  std::filesystem::path file;    ///< the recording (or any input file) to view
  std::filesystem::path record;  ///< where a take-over records; empty: the recordings folder
  /// Play a recording made with another version or other content without asking.
  bool ignoreVersion = false;
};

/// The folder of the player's own recordings in the data folder, and how many are kept.
std::filesystem::path RecordingsDir(const Settings& settings);
inline constexpr size_t kKeptRecordings = 20;

/// The window, from the first scene (`straightToLevel` false) or straight into the level.
int RunWindowMode(Settings settings, const PlayOptions& options, bool straightToLevel);
/// A level played headless: the development log on stdout, then the outcome line.
int RunHeadless(Settings settings, const PlayOptions& options);
/// A recorded play in a window with the viewer's controls (docs/replays.md).
int RunReplay(Settings settings, const ReplayOptions& options);
/// Validates the content folder: scenes, prefabs, the scene list, tags and playthroughs.
int RunCheck(Settings settings);

/// Why the game cannot start from this scene list (it is empty, or lacks "GamePlay"), or
/// nothing. `play` refuses such content and `check` counts it as a problem.
std::optional<std::string> SceneListProblem(const std::vector<std::string>& sceneNames);

/// One line on standard error, prefixed "beachworks: ".
void PrintError(const std::string& text);

}  // namespace bw::app
