/*
 * Exercises saved game progress against real files in a throwaway directory. Values go in through
 * the progress object or through the key store beneath it, everything held in memory is then
 * dropped, and the values are read back as a later start would see them. The table of properties
 * drives the checks that must hold for each key. Redirecting the store to the test's directory has
 * to come before the progress object is first fetched, because both are shared by the whole
 * process.
 */
#include "flow/Preferences.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace fs = std::filesystem;
using bw::game::Preferences;

namespace {

// The getter and the setter of a property share one name, so the table lists that name twice. The
// member pointer types here pick the right overload.
struct Property {
  const char* key;
  int (Preferences::*get)() const;
  void (Preferences::*set)(int);
  // What the getter returns when the key is not stored.
  int defaultValue;
};

// In the order of every load and save.
const Property kProperties[] = {
    {"level", &Preferences::Level, &Preferences::Level, 1},
    {"levelUnlock", &Preferences::LevelUnlock, &Preferences::LevelUnlock, 1},
    {"score", &Preferences::Score, &Preferences::Score, 0},
    {"rateUs", &Preferences::RateUs, &Preferences::RateUs, 1},
    {"control", &Preferences::Control, &Preferences::Control, 1},
    {"swordSelected", &Preferences::SwordSelected, &Preferences::SwordSelected, 1},
    {"sword1Unlock", &Preferences::Sword1Unlock, &Preferences::Sword1Unlock, 0},
    {"sword2Unlock", &Preferences::Sword2Unlock, &Preferences::Sword2Unlock, 0},
};

// Each test gets its own empty data directory and a fresh progress store on it.
class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    // The process id separates test runs going on side by side and the counter separates tests
    // within one process, so the first test of process 812 uses bw-progress-812-1.
    dir_ = fs::temp_directory_path() /
           ("bw-progress-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    bw::prefs::UseDirectory(dir_);
    Preferences::ResetInstanceForTests();
  }
  void TearDown() override {
    // The directory is deleted last, once the objects working on it have been dropped and the
    // override is lifted.
    Preferences::ResetInstanceForTests();
    bw::prefs::SetDataDirOverride({});
    bw::prefs::ResetDefault();
    fs::remove_all(dir_);
  }

  fs::path File() const { return dir_ / "prefs.json"; }

  // What a later run of the game finds on disk.
  bw::prefs::Store OnDisk() const {
    // A separate store object reads the file itself, so a value that only sits unsaved in the
    // default store cannot pass for a saved one.
    bw::prefs::Store store(File());
    store.Load();
    return store;
  }

  // Simulates the next start of the game: everything in memory is gone.
  Preferences& Restart() {
    // Both layers hold values, the progress object in its fields and the default store in its
    // keys. Dropping just one would let the other hide a missing save.
    Preferences::ResetInstanceForTests();
    bw::prefs::ResetDefault();
    return Preferences::Instance();
  }

  fs::path dir_;
};

}  // namespace

TEST_F(PreferencesTest, FirstStartGivesDefaultsAndWritesNothing) {
  Preferences& prefs = Preferences::Instance();
  EXPECT_EQ(&prefs, &Preferences::Instance());
  for (const Property& p : kProperties) EXPECT_EQ((prefs.*p.get)(), p.defaultValue) << p.key;
  EXPECT_FALSE(fs::exists(File())) << "reading progress must not write a profile";
}

TEST_F(PreferencesTest, EachPropertyWriteSavesAllEightKeysAndSurvivesARestart) {
  for (size_t i = 0; i < std::size(kProperties); ++i) {
    const Property& written = kProperties[i];
    SCOPED_TRACE(written.key);
    // An older profile that only ever held the two keys the game uses.
    bw::prefs::Store& store = bw::prefs::Default();
    // Removes the keys written by the previous pass, so each pass starts from the two-key profile
    // again.
    store.DeleteAll();
    store.SetInt("level", 2);
    store.SetInt("levelUnlock", 3);
    ASSERT_TRUE(store.Save());

    Preferences& prefs = Restart();
    // The values 40 to 47 differ from the defaults and from the seeded 2 and 3, so a value saved
    // under the wrong key shows up. Writing score, at index 2, stores 42.
    const int value = 40 + static_cast<int>(i);
    (prefs.*written.set)(value);
    EXPECT_EQ((prefs.*written.get)(), value);

    bw::prefs::Store disk = OnDisk();
    for (const Property& p : kProperties) {
      ASSERT_TRUE(disk.HasKey(p.key)) << "missing " << p.key;
      // Comparing addresses finds the row just written, and that comes before the seeded values:
      // when level is the written row, 40 is expected and not 2.
      int expect = &p == &written                        ? value
                   : std::string(p.key) == "level"       ? 2
                   : std::string(p.key) == "levelUnlock" ? 3
                                                         : p.defaultValue;
      // The fallback -999 matches no expected value, so a failed read cannot look like a default.
      EXPECT_EQ(disk.GetInt(p.key, -999), expect) << p.key;
      EXPECT_EQ((Restart().*p.get)(), expect) << p.key;
    }
  }
}

TEST_F(PreferencesTest, FieldSetThenSaveIsLikeAPropertyWrite) {
  Preferences& prefs = Preferences::Instance();
  prefs._level = 7;
  prefs._Sword2Unlock = 1;
  EXPECT_FALSE(fs::exists(File())) << "a field write alone saves nothing";
  EXPECT_TRUE(prefs.Save());
  Preferences& next = Restart();
  EXPECT_EQ(next.Level(), 7);
  EXPECT_EQ(next.Sword2Unlock(), 1);
  EXPECT_EQ(next.LevelUnlock(), 1);
}

TEST_F(PreferencesTest, StoredValuesAreReturnedUnvalidated) {
  bw::prefs::Store& store = bw::prefs::Default();
  store.SetInt("level", -3);
  store.SetInt("levelUnlock", 999);
  // The lowest int shows that nothing is clamped on the way in or out.
  store.SetInt("score", INT_MIN);
  ASSERT_TRUE(store.Save());
  Preferences& prefs = Restart();
  EXPECT_EQ(prefs.Level(), -3);
  EXPECT_EQ(prefs.LevelUnlock(), 999);
  EXPECT_EQ(prefs.Score(), INT_MIN);
}

TEST_F(PreferencesTest, ResetRemovesEveryKeyOfTheStoreIncludingForeignOnes) {
  bw::prefs::Default().SetInt("PolicyAgreed", 1);  // kept there by the consent screen
  Preferences& prefs = Preferences::Instance();
  // This property write saves the whole store, which is how the foreign key set above reaches the
  // disk without a save of its own.
  prefs.Level(4);
  prefs.LevelUnlock(4);
  ASSERT_TRUE(OnDisk().HasKey("PolicyAgreed"));

  prefs.Reset();
  for (const Property& p : kProperties) {
    EXPECT_EQ((prefs.*p.get)(), p.defaultValue) << p.key;
    EXPECT_FALSE(bw::prefs::Default().HasKey(p.key)) << p.key;
  }
  EXPECT_FALSE(bw::prefs::Default().HasKey("PolicyAgreed"));
  bw::prefs::Store disk = OnDisk();
  EXPECT_FALSE(disk.HasKey("PolicyAgreed")) << "the reset is flushed";
  EXPECT_FALSE(disk.HasKey("level"));
  EXPECT_EQ(Restart().Level(), 1);
}

TEST_F(PreferencesTest, BrokenProfileStartsAtLevelOneAndIsKept) {
  // The text breaks off before the second value, so the profile as a whole is unreadable. Level 5
  // is not salvaged from it, and both getters give 1.
  std::ofstream(File()) << "{\"level\": 5, \"levelUnlock\": ";
  // Capturing has to begin before the restart, because the one expected line is logged while the
  // profile is loaded.
  bw::log::ScopedCapture log;
  Preferences& prefs = Restart();
  EXPECT_EQ(prefs.Level(), 1);
  EXPECT_EQ(prefs.LevelUnlock(), 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find(File().string()), std::string::npos) << log.Lines()[0];
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // The bool adds 0 or 1 per directory entry, so the sum counts the copies set aside.
    kept += entry.path().filename().string().starts_with("prefs.json.corrupt-");
  }
  EXPECT_EQ(kept, 1);
}

TEST_F(PreferencesTest, FailedSaveKeepsTheValueForThisRun) {
  // A plain file stands where a parent directory would be needed, so creating the data directory
  // below it fails.
  std::ofstream(dir_ / "blocker") << "x";
  bw::prefs::UseDirectory(dir_ / "blocker" / "data");  // cannot be created
  Preferences& prefs = Restart();
  bw::log::ScopedCapture log;
  prefs.Level(3);
  EXPECT_EQ(prefs.Level(), 3);
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(log.Contains("cannot save " + (dir_ / "blocker" / "data" / "prefs.json").string()));
}
