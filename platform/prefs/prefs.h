#pragma once
// The preferences store: 32-bit integer values by text key, kept in one JSON file.
//
//   bw::prefs::Store& store = bw::prefs::Default();   // <DataDir()>/prefs.json, loaded on first use
//   store.SetInt("level", 3);                          // every read sees it at once
//   store.Save();                                      // whole store, atomic replace of the file
//
// Save writes a temporary file beside the old one, syncs it, renames it over the old file and
// syncs the directory, so a kill at any moment leaves either the old or the new complete file.
// Changes not saved are lost when the process is killed. A file that was read and does not
// parse is moved aside (never deleted), reported in the development log, and the store starts
// empty; one that cannot be read at all stays where it is and that run saves nothing over it.
//
// Main thread only, like every script. One game process per data directory: a second process
// saving into the same directory never corrupts the file, but one of its saves may fail (logged).
// File format and decisions: docs/preferences.md.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace bw::prefs {

/// Integer values by key, backed by one file. Constructing a store touches no disk; call Load().
class Store {
 public:
  /// A store for `file` (usually <DataDir()>/prefs.json), empty until Load().
  explicit Store(std::filesystem::path file);

  /// The file this store loads from and saves to.
  const std::filesystem::path& File() const { return file_; }

  /// Replaces the values in memory with the file's. An absent file gives an empty store and
  /// returns true. A file that was read but does not parse, is too large, or holds anything but
  /// an object of 32-bit integers, is renamed to "<file>.corrupt-<UTC time>", a development-log
  /// line names it, its new name and the reason, the store starts empty and Load returns false.
  /// Anything but a regular file at that path (a named pipe, a device, a directory), and a file
  /// that cannot be opened or read (permission, a link loop, an I/O error), is left in place,
  /// logged, and not saved over until the next Load(); Load returns false.
  /// Also removes temporary files that a save killed midway left behind.
  bool Load();

  /// The value stored under `key`, or `defaultValue` when the key is absent.
  int GetInt(std::string_view key, int defaultValue) const;
  /// Stores `value` under `key` in memory; visible to every read at once, on disk after Save().
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  /// Removes `key`; no effect when absent.
  void DeleteKey(std::string_view key);
  /// Removes every key, whoever wrote it.
  void DeleteAll();

  /// Writes the whole store to File() atomically, creating the directory when missing.
  /// On failure (unwritable directory, disk full, ...) logs one line with the path and the
  /// reason, leaves the old file as it was, keeps the values in memory and returns false.
  bool Save();
  /// Same as Save().
  bool Flush() { return Save(); }

  /// True when a value changed since the last successful Load() or Save().
  bool HasUnsavedChanges() const { return dirty_; }

 private:
  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> values_;  // sorted: the file lists keys in this order
  bool dirty_ = false;
  std::string keepOut_;  // why the file must not be written over this run; empty when it may be
};

/// Directory of the player's data, in this order: the override set by SetDataDirOverride()
/// (the --data-dir option), else $BEACHWORKS_DATA_DIR, else $XDG_DATA_HOME/beachworks, else
/// $HOME/.local/share/beachworks. Empty variables and a relative XDG_DATA_HOME are ignored.
/// Not created here: the first save creates it.
std::filesystem::path DataDir();
/// Sets the data directory for this process; an empty path removes the override.
/// Affects the default store the next time it is created (see UseDirectory()).
void SetDataDirOverride(std::filesystem::path dir);

/// The process-wide store, <DataDir()>/prefs.json, created and loaded on first use.
/// The reference stays valid until ResetDefault() or UseDirectory().
Store& Default();
/// Sets the data-dir override to `dir` and reloads the default store from <dir>/prefs.json,
/// dropping unsaved changes of the previous one. For tests and the --data-dir option.
Store& UseDirectory(const std::filesystem::path& dir);
/// Drops the default store without saving (as a kill would); the next Default() loads anew.
void ResetDefault();
/// Saves the default store if it exists and has unsaved changes: the normal quit path calls
/// this, so a quit keeps what was set. Returns false only when that save failed.
bool FlushDefault();

}  // namespace bw::prefs
