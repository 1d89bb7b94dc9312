#pragma once
// File operations behind the preferences store: whole-file read, atomic replace, move aside.
// POSIX calls, so that every failure can be reported with the system's reason.
#include <filesystem>
#include <string>
#include <string_view>

namespace bw::prefs::impl {

struct ReadResult {
  enum class Status { Ok, Absent, Failed };
  Status status = Status::Failed;
  std::string bytes;  // the file's content when Ok
  std::string error;  // the reason when Failed
};
ReadResult ReadWholeFile(const std::filesystem::path& file);

/// Replaces `file` with `bytes` so that a kill at any moment leaves the old or the new
/// complete file. Creates the directory when missing. Returns "" or the reason of failure.
std::string WriteAtomically(const std::filesystem::path& file, std::string_view bytes);

/// Renames `file` to "<file>.corrupt-<UTC time>" (plus "-2", "-3", ... when taken) without
/// ever replacing an existing file. Returns "" and sets `aside`, or the reason of failure.
std::string MoveAside(const std::filesystem::path& file, std::filesystem::path& aside);

/// Removes "<file>.tmp-*" files left behind by a save that was killed midway.
void RemoveLeftoverTemporaries(const std::filesystem::path& file);

}  // namespace bw::prefs::impl
