#pragma once
// The player's settings: one JSON file of sections, <ConfigDir()>/settings.json.
//
//   bw::settings::Store& s = bw::settings::Current();
//   float master = s.GetNumber("audio.master");     // a defined key: stored, else its default
//   s.Set("audio.master", 0.5);                     // clamped to its range; saved by Save()
//   s.Override("display.vsync", "false");           // this run only, never written
//   std::optional<nlohmann::json> b = s.GetJson("bindings");   // a module's own section
//
// Keys are "section.name" paths into nested objects. A module defines the keys it reads with
// Define() (type from the default, range, choices) at static initialisation; the store checks
// those when it loads (a wrong type takes the default, a number out of range is clamped, one
// log line each) and keeps every other key of the file as it was, so a section written by a
// newer game or by a module that did not run survives a rewrite. A module with a structure of
// its own (the key bindings) reads and writes its section as JSON and checks it itself.
//
// The file is written like the preferences (atomic replace); a file that does not parse is
// moved aside to "settings.json.corrupt-<UTC time>" and the defaults are used; one that
// cannot be read is left in place and not written over this run. Details: docs/settings.md.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bw::settings {

/// One key a module reads. The default's JSON type is the key's type: a boolean, an integer,
/// a number, or a string (then one of `choices`).
struct Definition {
  std::string name;  ///< "audio.master"
  nlohmann::json defaultValue;
  double min = 0, max = 0;  ///< numbers and integers: the range (both ends included)
  /// Numbers and integers: one value outside the range that is accepted as it is (a render
  /// scale of 0 means automatic). NaN: none.
  double special = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::string> choices;  ///< strings: the accepted values
  std::string help;                  ///< one line for the docs and the Settings screen
};

/// Adds a key to the definitions every store checks. A name defined twice keeps the first
/// (one log line). Returns true, so that a file may define at static initialisation:
///   static const bool kDefined = bw::settings::Define({...});
bool Define(Definition definition);
/// The definition of `name`, or null.
const Definition* Find(std::string_view name);
/// Every definition, in the order defined.
std::span<const Definition> Definitions();

class Store {
 public:
  /// A store for `file`, holding only defaults until Load(). An empty path: a store kept in
  /// memory only (headless runs without a configuration folder): Load and Save touch no disk.
  explicit Store(std::filesystem::path file);

  const std::filesystem::path& File() const { return file_; }

  /// Reads the file. Absent: defaults, true. Damaged (does not parse, not an object, too
  /// large): moved aside, one log line, defaults, false. Unreadable or not a regular file:
  /// left in place, one log line, defaults, nothing saved this run, false. Defined keys of a
  /// good file are checked (a line for each one clamped or replaced). Overrides are kept.
  bool Load();
  /// Writes the stored values (never the overrides) atomically. False with one log line when
  /// it could not; the values stay in memory.
  bool Save();
  bool HasUnsavedChanges() const { return dirty_; }

  /// A defined key's value: the run's override, else the stored value, else the default.
  /// Undefined names read false, 0 and "" (and a log line once, a programming error).
  bool GetBool(std::string_view name) const;
  double GetNumber(std::string_view name) const;
  int GetInt(std::string_view name) const;
  std::string GetString(std::string_view name) const;
  /// Any key, defined or not (a whole section too): the override, else the stored value, else
  /// a defined key's default, else nothing.
  std::optional<nlohmann::json> GetJson(std::string_view name) const;

  /// Stores a value for the next Save(), and drops this run's override of the key, so that
  /// what the player chose is what they see. A defined key is checked as at load: clamped,
  /// or refused (false, one log line) when of the wrong type or not one of its choices.
  bool Set(std::string_view name, nlohmann::json value);
  /// Removes the stored value (a defined key reads its default again).
  void Erase(std::string_view name);
  /// Every defined key back to its default (other sections untouched).
  void ResetDefinedToDefaults();

  /// Sets a value for this run only, never written: `text` as on the command line ("0.5",
  /// "true", "off", or any JSON), checked as by Set(). Defined keys only. Returns "" or the
  /// reason it was refused, naming the key.
  std::string Override(std::string_view name, std::string_view text);
  bool IsOverridden(std::string_view name) const;

  /// Grows by one with every change of a value (Set, Erase, Override, Load): a cheap test
  /// for code that applies settings each frame.
  std::uint64_t Revision() const { return revision_; }

 private:
  const nlohmann::json* Lookup(std::string_view name) const;
  std::filesystem::path file_;
  nlohmann::json stored_ = nlohmann::json::object();
  nlohmann::json overrides_ = nlohmann::json::object();
  bool dirty_ = false;
  std::string keepOut_;  // why the file must not be written over this run
  std::uint64_t revision_ = 0;
};

/// The folder of the settings file, the first of: SetConfigDirOverride() (--config-dir),
/// $BEACHWORKS_CONFIG_DIR, $XDG_CONFIG_HOME/beachworks (absolute only), ~/.config/beachworks.
std::filesystem::path ConfigDir();
void SetConfigDirOverride(std::filesystem::path dir);
/// True when a folder was given explicitly (the option or $BEACHWORKS_CONFIG_DIR).
bool ConfigDirGiven();

/// The process-wide store; until UseFile() or UseMemory() it is a store in memory only.
Store& Current();
/// Makes Current() the store of <dir>/settings.json and loads it.
Store& UseDirectory(const std::filesystem::path& dir);
/// Makes Current() a store in memory only (defaults), as a fresh process has.
Store& UseMemory();
/// Saves Current() if it has unsaved changes (the quit path). False only when that failed.
bool FlushCurrent();

}  // namespace bw::settings
