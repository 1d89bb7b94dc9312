#include "flow/Preferences.h"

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

}  // namespace

std::unique_ptr<Preferences> Preferences::_instance;

Preferences& Preferences::Instance() {
  if (!_instance) {
    _instance.reset(new Preferences());
    _instance->Load();
  }
  return *_instance;
}

void Preferences::ResetInstanceForTests() { _instance.reset(); }

void Preferences::Load() {
  const prefs::Store& store = prefs::Default();
  for (const Entry& e : kEntries) this->*e.field = store.GetInt(e.key, e.defaultValue);
}

bool Preferences::Save() {
  prefs::Store& store = prefs::Default();
  for (const Entry& e : kEntries) store.SetInt(e.key, this->*e.field);
  return store.Flush();
}

void Preferences::Reset() {
  prefs::Store& store = prefs::Default();
  store.DeleteAll();
  store.Flush();
  Load();
}

}  // namespace bw::game
