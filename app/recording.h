#pragma once
// Recorded plays: the input file a play becomes, the checks a replay makes, the folder of the
// player's own recordings (docs/replays.md).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/playthrough.h"
#include "platform/input/recorder.h"

namespace bw {
class World;
}

namespace bw::app {

/// A checksum of the content folder: every file but the playthroughs (which play the game and
/// are not part of it), by relative path and bytes. 16 hex digits.
std::string ContentChecksum(const std::filesystem::path& contentDir);

/// What a recording says about the play, beside its events.
struct RecordingHeader {
  std::optional<int> level;
  bool fullGame = false;
  bool dev = false;
  uint32_t seed = 0;
  std::string content;  ///< ContentChecksum of the folder played on
  int screenWidth = 1280, screenHeight = 720;
  std::vector<std::pair<std::string, int>> profile;  ///< the preferences at the start
  std::string controls;  ///< the controls in force at the start (a JSON object), "" for the defaults
  std::string comment;
};

/// A play being recorded into `file` (empty: kept in memory only, for a crash report): the
/// recorder of the world, the header, and the writes.
class PlayRecording {
 public:
  PlayRecording(World& world, std::filesystem::path file, RecordingHeader header);
  /// The whole recording as input-file JSON; `outcome` ("complete", "over", "running") becomes
  /// its "expect" where the format allows it.
  std::string Json(const std::string& outcome) const;
  /// The same up to and including the opening of its events (`"events": [`); `frames`: with
  /// the frames played so far.
  std::string Header(const std::string& outcome, bool frames) const;
  /// Writes the file atomically (a kill leaves the previous write). False with a log line.
  bool Write(const std::string& outcome);
  /// Writes about every 10 s of real time, so a killed game keeps most of its play.
  void MaybeWrite();
  const std::filesystem::path& File() const { return file_; }
  /// Records into `file` from now on (a replay taken over), the header's comment replaced.
  void SetFile(std::filesystem::path file, std::string comment) {
    file_ = std::move(file);
    header_.comment = std::move(comment);
  }
  const input::Recorder& Recorder() const { return recorder_; }

 private:
  input::Recorder recorder_;
  std::filesystem::path file_;
  RecordingHeader header_;
  double lastWrite_ = 0;
};

/// The preferences file of the data folder as a profile (its whole-number keys), or nothing.
std::vector<std::pair<std::string, int>> ReadProfile(const std::filesystem::path& prefsFile);

/// Why a recording may not replay the same here: the game's version or the content differs
/// (one line each, saying what it was recorded with), or nothing.
std::vector<std::string> ReplayMismatch(const input::InputFile& file,
                                        const std::filesystem::path& contentDir);

/// A new file name for a recording in `dir` ("2026-12-25T15-20-00-level2.json"), after removing
/// the oldest recordings there beyond `keep` - 1, so that with the new one `keep` remain.
std::filesystem::path NextRecordingFile(const std::filesystem::path& dir, const std::string& what,
                                        size_t keep);

}  // namespace bw::app
