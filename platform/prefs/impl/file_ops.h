#pragma once
// File operations behind the preferences and settings stores: whole-file read, atomic
// replace, move aside, the home folder.
// POSIX calls, so that every failure can be reported with the system's reason.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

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

/// The load rule of the stores kept in files. Removes leftover temporaries, reads `file` and
/// hands its bytes to `parse`, which returns "" or the reason they are damaged. Absent: true.
/// Unreadable or not a regular file: left in place, `keepOut` set to the reason (the store
/// then refuses to save over it), one line "<tag>: cannot load ...", false. Damaged (too
/// large, or `parse` gave a reason): moved aside (MoveAside), one line naming the file, the
/// reason and the new name, false. The caller starts from its defaults on false.
bool LoadFile(const std::filesystem::path& file, std::string_view tag,
              const std::function<std::string(const std::string& bytes)>& parse, std::string& keepOut);

/// A parse problem of a store's file: "/level: <reason>" for a key, "line 4, column 1:
/// <reason>" for a syntax error.
std::string Describe(std::string_view bytes, const json::Problem& problem);

/// The value of an environment variable, or null when unset or empty (an empty variable counts
/// as unset, as the XDG base-directory rules say).
const char* Env(const char* name);
/// $HOME, else the account's home from the password database, else the working directory.
std::filesystem::path HomeDir();

/// Removes "<file>.tmp-*" files left behind by a save that was killed midway.
void RemoveLeftoverTemporaries(const std::filesystem::path& file);

}  // namespace bw::prefs::impl
