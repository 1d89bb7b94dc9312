#include "flow/LevelManager.h"

#include "flow/Preferences.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/os/os.h"

namespace bw::game {

void LevelManager::Describe(reflect::ClassBuilder<LevelManager>& c) {
  c.Field("Levels", &LevelManager::Levels)
      .Field("fixtureLevels", &LevelManager::fixtureLevels)
      .Field("testLevel", &LevelManager::testLevel)
      .Field("testLevelNum", &LevelManager::testLevelNum);
}
BW_REGISTER(LevelManager)

Object* LevelManager::FixtureRoot(int level) const {
  const int k = level - LevelCount() - 1;
  if (!os::IsDevelopmentBuild() || k < 0 || k >= static_cast<int>(fixtureLevels.size())) return nullptr;
  return fixtureLevels[k].Get();
}

void LevelManager::Start() {
  Preferences& prefs = Preferences::Instance();
  if (testLevel) {
    curLevel = testLevelNum;
    prefs._level = testLevelNum;
    prefs.Save();
  } else {
    curLevel = prefs.Level();
  }
  // A stored level outside the roots (a damaged or hand-edited profile) must never index past
  // the array or leave the scene empty: play the highest unlocked level when that one is
  // valid, else level 1, and store the correction.
  const int count = LevelCount();
  if (Object* fixture = FixtureRoot(curLevel)) {
    fixture->SetActive(true);
    log::Line("level " + text::Str(prefs.Level()) + " (test fixture)");
    return;
  }
  // A damaged unlock mark would block all progress: 0 or less unlocks nothing ever, beyond the
  // roots offers levels that do not exist. Corrected first, since the level's correction reads it.
  if (count > 0 && (prefs.LevelUnlock() < 1 || prefs.LevelUnlock() > count)) {
    const int corrected = prefs.LevelUnlock() < 1 ? 1 : count;
    log::Line("LevelManager: stored levelUnlock " + text::Str(prefs.LevelUnlock()) + " is outside 1.." +
              text::Str(count) + "; corrected to " + text::Str(corrected));
    prefs._levelUnlock = corrected;
    prefs.Save();
  }
  if (count > 0 && (curLevel < 1 || curLevel > count)) {
    const int unlocked = prefs.LevelUnlock();
    const int corrected = unlocked >= 1 && unlocked <= count ? unlocked : 1;
    log::Line("LevelManager: stored level " + text::Str(curLevel) + " is outside 1.." + text::Str(count) +
              "; playing level " + text::Str(corrected) + " instead");
    curLevel = corrected;
    prefs._level = corrected;
    prefs.Save();
  }
  if (count == 0) {
    log::Line("LevelManager: no level roots are configured");
  } else if (Object* root = Levels[curLevel - 1].Get()) {
    root->SetActive(true);
  } else {
    log::Line("LevelManager: the root of level " + text::Str(curLevel) + " is not set");
  }
  log::Line("level " + text::Str(prefs.Level()));
}

}  // namespace bw::game
