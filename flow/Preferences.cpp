/*
 * Keeps player progress in memory and moves it to and from the preferences store. A table ties
 * each key to its field, so loading and saving walk the same list; best times use keys built from
 * the level number. The first Instance call loads the store, and later changes to the fields reach
 * it only through Save.
 */
#include "flow/Preferences.h"

#include "platform/core/text.h"
#include "platform/prefs/prefs.h"

namespace bw::game {
namespace {

struct Entry {
  const char* key;
  int Preferences::*field;
  int defaultValue;
};

// Key order of every load and save.
constexpr Entry kEntries[] = {
    {"level", &Preferences::_level, 1},
    {"levelUnlock", &Preferences::_levelUnlock, 1},
    {"score", &Preferences::_score, 0},
    {"rateUs", &Preferences::_rateUs, 1},
    {"control", &Preferences::_control, 1},
    {"swordSelected", &Preferences::_SwordSelected, 1},
    {"sword1Unlock", &Preferences::_Sword1Unlock, 0},
    {"sword2Unlock", &Preferences::_Sword2Unlock, 0},
};

std::string BestTimeKey(int level) { return "bestTime" + text::Str(level); }

}  // namespace

std::unique_ptr<Preferences> Preferences::_instance;

Preferences& Preferences::Instance() {
  if (!_instance) {
    // The constructor is private, so std::make_unique could not create the object.
    _instance.reset(new Preferences());
    _instance->Load();
  }
  return *_instance;
}

void Preferences::ResetInstanceForTests() { _instance.reset(); }

void Preferences::Load() {
  const prefs::Store& store = prefs::Default();
  for (const Entry& e : kEntries) this->*e.field = store.GetInt(e.key, e.defaultValue);
  // Levels without a stored time add no entry below, so old entries must be cleared first.
  _bestTimes.clear();
  for (int level = 1; level <= kBestTimeLevels; ++level)
    if (const int ms = store.GetInt(BestTimeKey(level), 0); ms > 0) _bestTimes[level] = ms;
}

int Preferences::BestTime(int level) const {
  const auto it = _bestTimes.find(level);
  return it == _bestTimes.end() ? 0 : it->second;
}

void Preferences::SetBestTimeField(int level, int ms) {
  if (level < 1 || level > kBestTimeLevels) return;
  if (ms > 0)
    _bestTimes[level] = ms;
  else
    _bestTimes.erase(level);
}

bool Preferences::Save() {
  prefs::Store& store = prefs::Default();
  for (const Entry& e : kEntries) store.SetInt(e.key, this->*e.field);
  for (const auto& [level, ms] : _bestTimes) store.SetInt(BestTimeKey(level), ms);
  return store.Flush();
}

void Preferences::Reset() {
  prefs::Store& store = prefs::Default();
  store.DeleteAll();
  store.Flush();
  // Reading the emptied store puts the defaults back into the same object, so references from
  // Instance stay valid.
  Load();
}

}  // namespace bw::game
