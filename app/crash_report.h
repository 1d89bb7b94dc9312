#pragma once
// Crash reports: when the game hits an internal error (a fatal signal such as a segmentation
// fault or a failed assertion's abort, or a fault the frame loop caught), the data folder gets
// crash-reports/<UTC start time>-<pid>/ with the input recorded so far (an input file that
// replays the play up to the fault), the log, the version and what happened; one line on
// standard error (and on the window's screen for a caught fault) says where (docs/replays.md).
//
// Everything the signal handler needs is made ready before the play starts: the folder (under
// a hidden name, renamed when a report is made; removed at a clean end) and its files, opened.
// The handler itself only writes those files, renames the folder and writes standard error.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace bw::input {
class Recorder;
}

namespace bw::app {

class CrashReports {
 public:
  /// Prepares this run's report folder under `dataDir` and installs the fatal-signal handlers.
  /// `header`: the recording's JSON up to its events (`"events": [` included).
  /// False with a log line when the folder cannot be made (the run goes on without reports).
  static bool Arm(const std::filesystem::path& dataDir, const std::string& header,
                  const input::Recorder& recorder);
  /// Every log line of the run, as it is written.
  static void Log(std::string_view line);
  /// A fault the game caught: writes the report, returns the line saying where.
  static std::string Report(const std::string& what);
  /// A clean end: the hidden folder goes, the handlers are restored.
  static void Disarm();
  /// The test switch: BEACHWORKS_TEST_FAULT=signal|abort|exception[@FRAME] provokes that fault
  /// after frame FRAME (default 60). Called after every frame.
  static void MaybeProvoke(uint64_t frame);
};

}  // namespace bw::app
