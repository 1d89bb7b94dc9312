#pragma once
// A recorded play as the replay viewer works it: frame by frame, seeking by running the play
// again from its start (a fresh world, the same seed and profile) as fast as the machine
// allows, the log lines worth finding as marks of a timeline, and taking over (the play goes
// on live from the frame on screen, recording). No window here: `beachworks replay` draws it,
// and tests drive it directly (docs/replays.md).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "app/settings.h"
#include "platform/input/playthrough.h"

namespace bw {
class World;
}

namespace bw::app {

/// A log line of the play worth finding again on the timeline.
struct ReplayMark {
  enum class Kind : uint8_t {
    Handoff,  ///< the level moves on to its next task ("Briefing: ...")
    Count,    ///< an item counted ("heap 2 of 3", "placed 'WallModule_3', 3 of 6")
    Outcome,  ///< the level-complete or game-over panel
  };
  Kind kind = Kind::Handoff;
  uint64_t frame = 0;  ///< frames played when the line was written (the frame writing it included)
  std::string text;
};
/// The mark a log line makes, if any.
std::optional<ReplayMark::Kind> MarkKind(std::string_view line);

/// What a run of the game keeps across its scenes in the process rather than in its world, put
/// back as a fresh process has it before another run in the same process: the progress read
/// afresh from `dataDir`, the promotion rotations' counters at their start, the device's state
/// (the activity indicator, the sleep timeout).
void ForgetLastRun(const std::filesystem::path& dataDir);

class ReplaySession {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  /// `settings`: resolved (content folder known). The play keeps its progress in `scratch`,
  /// emptied at every start, so that every run of it starts alike and the player's own
  /// progress is never touched. Log lines go to `print`, each once: a line of a frame run
  /// again is not printed again.
  ReplaySession(Settings settings, input::InputFile file, std::filesystem::path scratch,
                std::function<void(std::string_view)> print = PrintLine);
  ~ReplaySession();
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  /// Where crash reports go (the player's data folder); by default the scratch folder's.
  void SetReportsDir(std::filesystem::path dir) { reportsDir_ = std::move(dir); }
  /// Starts the play at frame 0 and begins the first pass (see Work). An exit code (with the
  /// error on standard error) when it cannot start.
  std::optional<int> Open();

  /// Runs the pending work for about `budgetSeconds` of wall time (at least one frame): the
  /// first pass, which plays the whole recording without printing to learn its length and its
  /// marks and then starts again at frame 0; then a seek. Returns an exit code when a new start
  /// fails.
  std::optional<int> Work(double budgetSeconds);
  /// The first pass or a seek is still running.
  bool Busy() const { return scanning_ || target_.has_value(); }
  /// How far the running work is, 0 to 1, and the wall time it has taken so far, s.
  double Progress() const;
  double BusySeconds() const;
  bool Scanned() const { return !scanning_; }
  /// The frame a running seek goes to.
  std::optional<uint64_t> Target() const { return target_; }

  /// Frames played in the world on show (0 at the start).
  uint64_t Frame() const { return frame_; }
  /// The recording's frames (the first pass ends it where a headless run of it ends).
  uint64_t Length() const { return length_; }
  /// At the end of the recording (and not taken over): nothing more to play.
  bool AtEnd() const { return !live_ && !scanning_ && frame_ >= length_; }
  const std::vector<ReplayMark>& Marks() const { return marks_; }

  /// One frame of 1/60 s; nothing at the end. Taken over, the play goes on live.
  void Step();
  /// Goes to `frame` (at most the length): back means a new start and a run to it, forward a
  /// run to it, both done by Work.
  void SeekTo(uint64_t frame);

  /// The player takes over from here: the recording stops feeding input (what it held, keys,
  /// buttons, pointers, axes, pads, is let go in the next frame, as a player's hands are off),
  /// and the play is recorded into `record` (made of the frames so far and what follows).
  void TakeOver(const std::filesystem::path& record);
  bool Live() const { return live_; }

  /// The run's outcome line once the end is reached (or, live, now).
  std::string OutcomeLine() const;
  /// A line of a new run that differs from the first pass's line at its place: the frame of
  /// the first such line. A play that runs the same every time never has one.
  std::optional<uint64_t> Diverged() const { return diverged_; }

  World& world() { return session_->world(); }
  /// Counts the starts of the play: a new number is a new world.
  uint64_t Starts() const { return starts_; }
  Session& session() { return *session_; }
  const input::InputFile& File() const { return file_; }

 private:
  std::optional<int> Restart();
  void StepOnce();
  bool ScanEnds();  // after a frame of the first pass: the recording ends here
  void OnLine(std::string_view line);
  void ReleaseHeld();

  Settings settings_;
  input::InputFile file_;
  std::filesystem::path scratch_, reportsDir_;
  std::string checksum_;
  std::function<void(std::string_view)> print_;
  std::unique_ptr<Session> session_;
  PlayedLevel played_;

  uint64_t frame_ = 0, length_ = 0, starts_ = 0;
  bool stepping_ = false, discard_ = false, scanning_ = false, live_ = false, released_ = false;
  std::optional<uint64_t> target_;
  uint64_t workFrom_ = 0;  // the frame the running work started from (a seek back: 0)
  std::chrono::steady_clock::time_point workStart_;
  std::chrono::steady_clock::time_point opened_;

  // The first pass's lines and marks; lines of later runs are counted against them.
  std::vector<std::string> lines_;
  std::vector<ReplayMark> marks_;
  size_t lineIndex_ = 0, printed_ = 0;
  std::optional<uint64_t> diverged_;
  // How a headless run of the recording would end (the first pass ends the same way).
  double frameTime_ = 0;
  std::optional<double> endAt_;
};

}  // namespace bw::app
