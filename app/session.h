#pragma once
// One run of the game: the world, the input file played into it, the recording it makes and
// the log going to standard output. Shared by `play` (window and headless) and `replay`.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/recording.h"
#include "app/settings.h"
#include "platform/core/random.h"
#include "platform/input/playthrough.h"

namespace bw {
class World;
}

namespace bw::app {

/// One line on standard output, flushed.
void PrintLine(std::string_view line);

/// How a run starts, beside the settings.
struct SessionStart {
  std::optional<input::InputFile> file;  ///< played into the world; none: nothing played
  /// Straight into "GamePlay" (with `level` stored first, when given); else the first scene
  /// of the list (the whole game).
  bool gamePlay = true;
  std::optional<int> level;
  uint32_t seed = 0;
  /// A window play: the player's settings file, and the Settings switch "record my plays".
  bool window = false;
  std::filesystem::path record;  ///< the file to record the play into; empty: none
  /// The content checksum the recording names when it is known already; else it is computed
  /// when the play is recorded to a file.
  std::string contentChecksum;
  /// Where crash reports go; empty: the data folder.
  std::filesystem::path reportsDir;
  /// The UI's screen size, pixels; none: the window size of the settings.
  std::optional<glm::ivec2> screen;
  /// Where the log's lines go; empty: standard output.
  std::function<void(std::string_view)> print;
};

// The world and its player are torn down player first (it unhooks from the world), then the
// world, so that the scripts' last log lines still reach the log.
class Session {
 public:
  ~Session();

  World& world() { return *world_; }
  input::InputPlayer* player() { return player_.get(); }
  PlayRecording* recording() { return recording_.get(); }
  /// Stops playing the input file (the recording goes on).
  void DropPlayer() { player_.reset(); }

  /// Everything up to the first frame. Returns an exit code on failure.
  std::optional<int> Start(const Settings& s, SessionStart start);

 private:
  std::function<void(std::string_view)> print_ = PrintLine;
  std::unique_ptr<World> world_;
  input::UiBridge ui_;
  std::unique_ptr<PlayRecording> recording_;
  std::unique_ptr<input::InputPlayer> player_;
};

/// The level a run's outcome line names: a level run the level its outcome came from, a full
/// game the level last in play.
class PlayedLevel {
 public:
  explicit PlayedLevel(bool fullGame) : fullGame_(fullGame) {}
  void AfterFrame(World& world);
  std::optional<int> Get() const { return played_; }

 private:
  bool fullGame_;
  bool outcomeSeen_ = false;
  std::optional<int> played_;
};

struct PlayOptions;

/// The input file, and the options the command line leaves to it.
struct Plan {
  std::optional<input::InputFile> file;
  std::optional<int> level;
  std::optional<std::string> expect;
  bool fullGame = false;
  double seconds = 600;
  uint32_t seed = random::kDefaultSeed;
  int screenW = 0, screenH = 0;  ///< a recording's screen size; 0: the --window size
};
/// Reads the input file of `p` and settles what the command line leaves to it. Returns an exit
/// code (with the error on standard error) when the file or the options are at fault.
std::optional<int> MakePlan(const PlayOptions& p, Plan& plan);
/// A recording made with another version or on other content may play out differently: it is
/// played only when asked to. Returns an exit code when it is refused.
std::optional<int> CheckRecording(const Plan& plan, const Settings& s, bool ignoreVersion);
/// The recording a run makes: --record FILE, else one in the player's recordings folder.
std::filesystem::path RecordingFile(const PlayOptions& p, const Plan& plan, const Settings& s);

}  // namespace bw::app
