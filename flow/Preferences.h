#pragma once
// Player progress: eight integers kept in the engine's preferences store (bw::prefs::Default()),
// reached by every script through Preferences::Instance().
//
//   auto& prefs = bw::game::Preferences::Instance();
//   if (prefs.Level() == 3) ...            // read a property
//   prefs.LevelUnlock(4);                  // write: stores the field, then Save()s all eight keys
//   prefs._level = 2; prefs.Save();        // or set the field and save yourself: same effect
//
// The fields keep the script's names (`_level`, `_SwordSelected`, ...) and are public, so that
// callers which set a field and then call Save() read as the script does. A property is a
// getter/setter pair of the same name, `int Level() const` / `void Level(int)`.
//
// Key, default and order of every load and save:
//   "level" 1, "levelUnlock" 1, "score" 0, "rateUs" 1, "control" 1, "swordSelected" 1,
//   "sword1Unlock" 0, "sword2Unlock" 0.
// Values are not validated: a stored level out of range is returned as stored.
// Best times: "bestTime1" .. "bestTime32", milliseconds, written only for levels played to the end.
//
// Namespace bw::game, like every script class. Main thread only. Details: docs/preferences.md.
#include <map>
#include <memory>

namespace bw::game {

class Preferences {
 public:
  /// The progress store. Created on first call with the defaults, then Load()ed from the
  /// preferences store; the same object afterwards, until ResetInstanceForTests().
  static Preferences& Instance();
  /// Drops the instance without saving, so the next Instance() loads the store anew. Tests
  /// call it whenever they change the preferences store under it.
  static void ResetInstanceForTests();

  // Properties: reading returns the field; writing stores the field and then calls Save().
  int Level() const { return _level; }
  void Level(int value) { Write(_level, value); }
  int LevelUnlock() const { return _levelUnlock; }
  void LevelUnlock(int value) { Write(_levelUnlock, value); }
  int Score() const { return _score; }
  void Score(int value) { Write(_score, value); }
  int RateUs() const { return _rateUs; }
  void RateUs(int value) { Write(_rateUs, value); }
  int Control() const { return _control; }
  void Control(int value) { Write(_control, value); }
  int SwordSelected() const { return _SwordSelected; }
  void SwordSelected(int value) { Write(_SwordSelected, value); }
  int Sword1Unlock() const { return _Sword1Unlock; }
  void Sword1Unlock(int value) { Write(_Sword1Unlock, value); }
  int Sword2Unlock() const { return _Sword2Unlock; }
  void Sword2Unlock(int value) { Write(_Sword2Unlock, value); }

  /// The player's best time for `level`, milliseconds; 0 when none is stored (a stored value
  /// of 0 or less counts as none).
  int BestTime(int level) const;
  /// Sets the best time in memory only: the next Save() writes it together with the other keys,
  /// in one replace of the file. Levels outside 1..kBestTimeLevels are not kept.
  void SetBestTimeField(int level, int ms);
  static constexpr int kBestTimeLevels = 32;

  /// Reads the eight keys in key order, each with its default, into the fields.
  void Load();
  /// Writes the eight fields to their keys in key order, then flushes the preferences store
  /// to its file. Returns false when the file could not be written (already logged); the
  /// values stay in memory and in the store.
  bool Save();
  /// Deletes every key of the preferences store (also keys of other subsystems, such as the
  /// privacy-consent flag), flushes, then Load()s, so every field is back at its default.
  void Reset();

  // The fields, with their initial values before loading (the same as the defaults).
  // Names as in the script; `_SwordSelected` and the like begin with an underscore and a
  // capital, which C++ reserves, but no implementation defines them and content matches them.
  int _level = 1;                 ///< level (1-based) that the gameplay scene plays next
  int _levelUnlock = 1;           ///< highest level the player may start from the level selection
  int _score = 0;                 ///< score
  int _rateUs = 1;                ///< rate-us flag
  int _SwordSelected = 1;         ///< selected item
  int _Sword1Unlock = 0;          ///< item 1 unlocked
  int _Sword2Unlock = 0;          ///< item 2 unlocked
  int _control = 1;               ///< control-scheme choice
  std::map<int, int> _bestTimes;  ///< level -> best time in milliseconds (levels with one)

 private:
  Preferences() = default;
  void Write(int& field, int value) {
    field = value;
    Save();
  }

  static std::unique_ptr<Preferences> _instance;
};

/// The level being played, as stored.
inline int CurrentLevel() { return Preferences::Instance().Level(); }

}  // namespace bw::game
