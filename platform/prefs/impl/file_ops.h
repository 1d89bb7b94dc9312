#pragma once
// File operations behind the preferences store: whole-file read, atomic replace, move aside.
// POSIX calls, so that every failure can be reported with the system's reason.
#include <filesystem>
#include <string>
#include <string_view>

namespace bw::prefs::impl {

/// The most a preferences file may hold; a larger one is damaged. Eight keys need 200 bytes.
inline constexpr size_t kMaxFileBytes = size_t{1} << 20;

struct ReadResult {
  // Failed: the file was read and is damaged (too large; moved aside).
  // Unreadable: not a regular file (a named pipe, a device, a directory), or one that could not
  // be opened or read (permission, a link loop, an I/O error): left where it is.
  enum class Status { Ok, Absent, Failed, Unreadable };
  Status status = Status::Failed;
  std::string bytes;  // the file's content when Ok
  std::string error;  // the reason when Failed or Unreadable
};
/// Opens regular files only, never waiting on the open (a named pipe without writer), and
/// reads at most kMaxFileBytes.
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
