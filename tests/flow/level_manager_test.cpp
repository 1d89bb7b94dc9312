/*
 * Checks how the stored level and unlock mark decide which level root is switched on. The table
 * tests save the preferences first, then give each case a new World, so that a fresh manager
 * starts from that case's values; the others use the fixture's world through Build. A step or
 * frame must run before the checks, because the manager picks its level there.
 */
#include "flow/LevelManager.h"

#include "platform/os/os.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

class LevelActivation : public test::GameTest {
 protected:
  // Roots start switched off, so one found on later was activated by the manager. Nothing is
  // picked before the caller runs a frame, which leaves room to set fields such as testLevel
  // first. With 0 roots, Levels stays empty.
  LevelManager& Build(int roots) {
    auto& lm = world.CreateObject("LevelManager").AddComponent<LevelManager>();
    for (int i = 1; i <= roots; ++i) {
      Object& root = world.CreateObject("Level" + std::to_string(i));
      root.SetActive(false);
      lm.Levels.push_back(&root);
    }
    return lm;
  }
  // Gives the 1-based number of the root that is on, or 0 when none is. With roots 3 and 5 on,
  // active becomes 3, then -1, and stays -1 for any further root because -1 also counts as true.
  int ActiveRoot(const LevelManager& lm) const {
    int active = 0;
    for (size_t i = 0; i < lm.Levels.size(); ++i)
      if (lm.Levels[i]->activeSelf()) active = active ? -1 : static_cast<int>(i) + 1;
    return active;  // -1 when more than one is on
  }
};

TEST_F(LevelActivation, StoredLevelPicksTheRootOrIsCorrected) {
  struct Case {
    int stored, unlocked;
    int expectPlayed;
    bool corrected;
  };
  const Case cases[] = {
      {1, 1, 1, false},    {4, 6, 4, false},
      {10, 10, 10, false}, {0, 3, 3, true},  // below the range: the highest unlocked level
      {11, 5, 5, true},                      // above the range
      {-7, 99, 10, true},                    // the unlock mark is corrected first, to 10
      {12, 0, 1, true},                      // ... or to 1
  };
  for (const Case& c : cases) {
    Prefs()._level = c.stored;
    Prefs()._levelUnlock = c.unlocked;
    Prefs().Save();
    World w;
    // Cleared before the manager exists, so the log checks below see only what this case wrote.
    logs.Clear();
    auto& lm = w.CreateObject("LM").AddComponent<LevelManager>();
    for (int i = 1; i <= 10; ++i) {
      Object& root = w.CreateObject("Level" + std::to_string(i));
      root.SetActive(false);
      lm.Levels.push_back(&root);
    }
    w.Step(1.0 / 60);
    EXPECT_EQ(lm.curLevel, c.expectPlayed) << "stored " << c.stored;
    EXPECT_EQ(ActiveRoot(lm), c.expectPlayed) << "stored " << c.stored;
    EXPECT_EQ(Stored("level"), c.expectPlayed) << "stored " << c.stored;
    EXPECT_EQ(logs.Contains("is outside 1..10"), c.corrected) << "stored " << c.stored;
    EXPECT_TRUE(logs.Contains("level " + std::to_string(c.expectPlayed)));
  }
}

// A damaged unlock mark would block every later unlock: it is brought into 1..roots and stored,
// with one line naming the old value; a good one is left alone.
TEST_F(LevelActivation, AnUnlockMarkOutsideTheRootsIsCorrectedLoggedAndStored) {
  struct Case {
    int stored, expect;
  };
  // The smallest int is written as a subtraction because 2147483648 does not fit an int before the
  // minus sign is applied. The last two cases are the bounds themselves, which must stay as they
  // are without a log line.
  for (const Case c :
       {Case{0, 1}, {-5, 1}, {-2147483647 - 1, 1}, {11, 10}, {2147483647, 10}, {1, 1}, {10, 10}}) {
    Prefs()._level = 1;
    Prefs()._levelUnlock = c.stored;
    Prefs().Save();
    World w;
    logs.Clear();
    auto& lm = w.CreateObject("LM").AddComponent<LevelManager>();
    for (int i = 1; i <= 10; ++i) lm.Levels.push_back(&w.CreateObject("Level" + std::to_string(i)));
    w.Step(1.0 / 60);
    // A second step shows that the correction is logged once and not again on the next frame.
    w.Step(1.0 / 60);
    EXPECT_EQ(Prefs().LevelUnlock(), c.expect) << "stored " << c.stored;
    EXPECT_EQ(Stored("levelUnlock"), c.expect) << "stored " << c.stored;
    const std::string line = "stored levelUnlock " + std::to_string(c.stored) +
                             " is outside 1..10; corrected to " + std::to_string(c.expect);
    EXPECT_EQ(logs.Count(line), c.stored == c.expect ? 0 : 1) << "stored " << c.stored;
    EXPECT_EQ(lm.curLevel, 1);
  }
}

TEST_F(LevelActivation, TestModePlaysAndStoresTheTestLevel) {
  LevelManager& lm = Build(10);
  lm.testLevel = true;
  lm.testLevelNum = 7;
  Frames(1);
  EXPECT_EQ(ActiveRoot(lm), 7);
  EXPECT_EQ(Stored("level"), 7);
  EXPECT_EQ(Stored("levelUnlock"), 1);  // every save writes all keys
  EXPECT_TRUE(logs.Contains("level 7"));
}

TEST_F(LevelActivation, FixtureRootsPlayOnlyInDevelopmentBuildsAndNeverCountAsLevels) {
  struct Case {
    bool dev;
    int stored;
    int fixturePlayed;  // 0: none; then the stored level is corrected to a level of the game
  };
  // Roots 11 to 13 go into fixtureLevels, so stored level 12 is entry 1 there. Level 14 has no
  // root at all, so even a development build falls back to 10, the unlock mark.
  for (const Case c : {Case{true, 12, 12}, Case{true, 13, 13}, Case{false, 12, 0}, Case{true, 14, 0}}) {
    os::SetDevelopmentBuild(c.dev);
    Prefs()._level = c.stored;
    Prefs()._levelUnlock = 10;
    Prefs().Save();
    World w;
    auto& lm = w.CreateObject("LM").AddComponent<LevelManager>();
    for (int i = 1; i <= 13; ++i) {
      Object& root = w.CreateObject("Level" + std::to_string(i));
      root.SetActive(false);
      (i <= 10 ? lm.Levels : lm.fixtureLevels).push_back(&root);
    }
    w.Step(1.0 / 60);
    // The flag does not belong to the World, so it is put back here or it would carry over into
    // later tests.
    os::SetDevelopmentBuild(false);
    EXPECT_EQ(lm.LevelCount(), 10);
    for (int i = 11; i <= 13; ++i)
      EXPECT_EQ(lm.fixtureLevels[i - 11]->activeSelf(), i == c.fixturePlayed) << c.stored << " dev " << c.dev;
    EXPECT_EQ(lm.curLevel, c.fixturePlayed ? c.stored : 10) << c.stored << " dev " << c.dev;
  }
}

TEST_F(LevelActivation, NoRootsLogsAndActivatesNothing) {
  Build(0);
  Frames(1);
  EXPECT_TRUE(logs.Contains("LevelManager: no level roots are configured"));
}

}  // namespace
}  // namespace bw::game
