/*
 * Tests the preference store on real files in temporary directories, from an empty first start to
 * a process killed while saving. A typical test prepares the path, drives a Store through Load,
 * SetInt and Save, and judges the result from outside, with a second Store or the raw bytes, so
 * that values held only in memory cannot pass as saved. Broken content is moved aside and saving
 * goes on; a path that cannot be read or is not a regular file blocks saving. The default store is
 * process-wide, so its fixture resets it.
 */
#include "platform/prefs/prefs.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/prefs/impl/file_ops.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using bw::prefs::Store;

namespace {

using bw::test::TempDir;

// The stream is a temporary, so the file is closed and its bytes can be read back by the time this
// returns. The directory must already exist: a failed open is not reported.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a caller who expects empty content
// needs a separate check that the file exists.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sorted because a directory is listed in no particular order and callers compare whole lists.
std::vector<std::string> FileNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Finds the broken files that Load has renamed, by the prefix it gives them; whatever follows the
// prefix may differ.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

TEST(PrefsStore, FirstStartIsEmptyAndTouchesNoDisk) {
  TempDir tmp;
  const fs::path dir = tmp.Path() / "not" / "yet";
  bw::log::ScopedCapture log;
  Store store(dir / "prefs.json");
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.GetInt("level", 1), 1);
  EXPECT_EQ(store.GetInt("score", -7), -7);
  EXPECT_FALSE(store.HasKey("level"));
  EXPECT_FALSE(store.HasUnsavedChanges());
  EXPECT_FALSE(fs::exists(dir)) << "loading must not create the data directory";
  EXPECT_TRUE(log.Lines().empty());
}

TEST(PrefsStore, ChangesAreVisibleAtOnceAndOnlySavedOnesSurvive) {
  TempDir tmp;
  const fs::path file = tmp.Path() / "prefs.json";
  Store store(file);
  store.Load();

  store.SetInt("level", 3);
  EXPECT_TRUE(store.HasKey("level"));
  EXPECT_EQ(store.GetInt("level", 1), 3);
  store.SetInt("level", 4);
  EXPECT_EQ(store.GetInt("level", 1), 4);
  store.SetInt("score", 10);
  store.DeleteKey("score");
  store.DeleteKey("never-there");
  EXPECT_FALSE(store.HasKey("score"));
  EXPECT_FALSE(fs::exists(file)) << "nothing is written before Save";

  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(store.HasUnsavedChanges());
  store.SetInt("levelUnlock", 9);  // not saved: lost on reload, as after a kill
  EXPECT_TRUE(store.HasUnsavedChanges());

  // A separate Store knows only what reached the file, here level 4 without the deleted score or
  // the unsaved levelUnlock.
  Store other(file);
  EXPECT_TRUE(other.Load());
  EXPECT_EQ(other.GetInt("level", 1), 4);
  EXPECT_FALSE(other.HasKey("levelUnlock"));
  EXPECT_FALSE(other.HasKey("score"));

  store.Load();  // replaces what is in memory
  EXPECT_FALSE(store.HasKey("levelUnlock"));

  store.SetInt("PolicyAgreed", 1);
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("PolicyAgreed"));
  EXPECT_FALSE(store.HasKey("level"));
}

TEST(PrefsStore, SaveAndReloadKeepsEveryValueAndKey) {
  struct Case {
    const char* key;
    int value;
  };
  // Covers both ends of the int range, the empty key, characters JSON must escape, the slash and
  // tilde that are special in JSON pointers, and text beyond ASCII.
  const Case cases[] = {
      {"level", 3}, {"min", INT_MIN},          {"max", INT_MAX}, {"zero", 0},      {"minusOne", -1},
      {"", 5},      {"quote\"back\\slash", 6}, {"a/b~c", 7},     {"ümlaut 字", 8}, {"sp ace", 9},
  };
  TempDir tmp;
  const fs::path file = tmp.Path() / "deep" / "data" / "prefs.json";
  Store store(file);
  store.Load();
  for (const Case& c : cases) store.SetInt(c.key, c.value);
  ASSERT_TRUE(store.Save()) << "the first save creates the directory";

  Store reloaded(file);
  bw::log::ScopedCapture log;
  ASSERT_TRUE(reloaded.Load());
  EXPECT_TRUE(log.Lines().empty());
  for (const Case& c : cases) {
    EXPECT_TRUE(reloaded.HasKey(c.key)) << c.key;
    // The fallback 12345 is none of the stored values, so a lost key cannot pass as a match.
    EXPECT_EQ(reloaded.GetInt(c.key, 12345), c.value) << c.key;
  }
  EXPECT_EQ(FileNames(file.parent_path()), std::vector<std::string>{"prefs.json"}) << "no temporary left";
  // The documented format: an object of integers, readable and diff-friendly.
  const std::string text = ReadBytes(file);
  // The comma after level holds only while another key follows it in the file; a last entry has
  // none.
  EXPECT_NE(text.find("\n  \"level\": 3,\n"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST(PrefsStore, LoadRemovesTemporariesOfAKilledSaveOnly) {
  TempDir tmp;
  const fs::path file = tmp.Path() / "prefs.json";
  WriteBytes(file, "{\"level\": 2}");
  // Cut off in the middle and holding 9, so reading level as 2 below shows that a leftover is
  // dropped and not taken for newer data.
  WriteBytes(tmp.Path() / "prefs.json.tmp-4242-1", "{\"level\": 9");
  WriteBytes(tmp.Path() / "prefs.json.corrupt-20240101T000000Z", "old");
  WriteBytes(tmp.Path() / "other.json", "{}");
  Store store(file);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.GetInt("level", 1), 2);
  EXPECT_EQ(FileNames(tmp.Path()),
            (std::vector<std::string>{"other.json", "prefs.json", "prefs.json.corrupt-20240101T000000Z"}));
}

// ---- broken files ---------------------------------------------------------------------------

struct BrokenCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string bytes;
  const char* reason;  // part of the log line
};

class PrefsBrokenFile : public testing::TestWithParam<BrokenCase> {};

TEST_P(PrefsBrokenFile, IsMovedAsideKeptAndReported) {
  const BrokenCase& c = GetParam();
  TempDir tmp;
  const fs::path file = tmp.Path() / "prefs.json";
  WriteBytes(file, c.bytes);

  Store store(file);
  // Put in memory before Load, to show that a failed Load also clears what was there.
  store.SetInt("stale", 1);
  bw::log::ScopedCapture log;
  EXPECT_FALSE(store.Load());
  EXPECT_FALSE(store.HasKey("stale"));
  EXPECT_FALSE(store.HasKey("level")) << "a broken file gives no values at all";
  EXPECT_EQ(store.GetInt("level", 1), 1);

  EXPECT_FALSE(fs::exists(file));
  const std::vector<fs::path> aside = AsideFiles(tmp.Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), c.bytes) << "the broken file is kept byte for byte";

  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string& line = log.Lines()[0];
  EXPECT_NE(line.find(file.string()), std::string::npos) << line;
  EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;
  EXPECT_NE(line.find(c.reason), std::string::npos) << line;

  // Play goes on from defaults and the next save writes a good file beside the kept one.
  store.SetInt("level", 2);
  // Saving is allowed again because the broken file has left the path; compare the unreadable
  // files further down, where Save refuses.
  ASSERT_TRUE(store.Save());
  Store reloaded(file);
  EXPECT_TRUE(reloaded.Load());
  EXPECT_EQ(reloaded.GetInt("level", 1), 2);
  EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
}

// Positions count from 1 and point at the spot where parsing fails: the truncated text has 11
// characters, so its end is column 12. A wrong value is named by its JSON pointer, in which a
// slash within a key is written ~1, so key a/b appears as /a~1b. 2147483648 is one above the
// largest int. The oversized case is a valid empty object padded to two bytes over the cap, so
// only its size can get it rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsBrokenFile,
    testing::Values(
        BrokenCase{"syntaxErrorGivesLineAndColumn", "{\n  \"level\": 3,\n  \"score\": \n",
                   "line 4, column 1"},
        BrokenCase{"truncated", "{\"level\": 3", "line 1, column 12"},
        BrokenCase{"empty", "", "unexpected end of input"},
        BrokenCase{"trailingGarbage", "{\"level\": 3} x", "line 1, column 14"},
        BrokenCase{"badUtf8", "{\"level\": 3, \"a\xff\": 1}", "ill-formed UTF-8"},
        BrokenCase{"notAnObject", "[1, 2]", "expected an object of integers, found array"},
        BrokenCase{"stringValue", "{\"level\": \"3\"}", "/level: expected an integer, found string"},
        BrokenCase{"fraction", "{\"score\": 0, \"level\": 1.5}",
                   "/level: expected an integer, found number 1.5"},
        BrokenCase{"boolean", "{\"rateUs\": true}", "/rateUs: expected an integer, found boolean"},
        BrokenCase{"nested", "{\"a/b\": {\"x\": 1}}", "/a~1b: expected an integer, found object"},
        BrokenCase{"aboveIntMax", "{\"level\": 2147483648}", "/level: 2147483648 is outside the 32-bit"},
        BrokenCase{"belowIntMin", "{\"level\": -2147483649}", "/level: -2147483649 is outside the 32-bit"},
        BrokenCase{"beyond64Bits", "{\"level\": 99999999999999999999}", "/level: expected an integer"},
        BrokenCase{"beyondDouble", "{\"level\": 1e400}", "number overflow"},
        BrokenCase{"duplicateKey", "{\"level\": 3, \"level\": 1}", "/level: this key is written twice"},
        BrokenCase{"nestedPastTheLimit",
                   "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "/a/0/0/0"},
        BrokenCase{"largerThanTheCap", "{" + std::string(bw::prefs::impl::kMaxFileBytes, ' ') + "}",
                   "is larger than 1048576 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsStore, EveryBrokenFileIsKeptUnderItsOwnName) {
  TempDir tmp;
  const fs::path file = tmp.Path() / "prefs.json";
  Store store(file);
  bw::log::ScopedCapture log;
  WriteBytes(file, "first");
  EXPECT_FALSE(store.Load());
  WriteBytes(file, "second");  // within the same second: the timestamp alone would collide
  EXPECT_FALSE(store.Load());
  const std::vector<fs::path> aside = AsideFiles(tmp.Path());
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents{ReadBytes(aside[0]), ReadBytes(aside[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(log.Lines().size(), 2u);
}

// Anything but a regular file is not the store's to read, move or replace: a named pipe would
// block the start for ever, a link to /dev/zero would fill the memory.
TEST(PrefsStore, NonRegularFilesAreLeftInPlaceAndNeverSavedOver) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
    const char* reason;
  };
  const Case cases[] = {
      {"namedPipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "a named pipe"},
      {"linkToDevZero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "a device"},
      {"directory", [](const fs::path& f) { fs::create_directories(f / "x"); }, "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path file = tmp.Path() / "prefs.json";
    c.make(file);
    // symlink_status does not follow links, so a link must still be a link afterwards, whatever it
    // points to.
    const auto type = fs::symlink_status(file).type();
    Store store(file);
    bw::log::ScopedCapture log;
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(store.GetInt("level", 1), 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(file.string() + " is not a regular file (" + c.reason), std::string::npos)
        << log.Lines()[0];
    store.SetInt("level", 4);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(fs::symlink_status(file).type(), type) << "left as it was";
    EXPECT_TRUE(AsideFiles(tmp.Path()).empty());
  }
}

// A file that cannot be read may hold good progress: it is left where it is, never moved aside
// and never written over in that run, while play goes on from the defaults in memory.
TEST(PrefsStore, AFileThatCannotBeReadStaysInPlaceAndIsNeverWrittenOver) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& file);
    const char* reason;
  };
  // The link names itself, so opening it fails. In the second case the owner may write but not
  // read: the system would let the store overwrite the file, so the refusal has to be the store's
  // own.
  const Case cases[] = {
      {"linkLoop", [](const fs::path& file) { fs::create_symlink(file.filename(), file); },
       "Too many levels of symbolic links"},
      {"noReadPermission",
       [](const fs::path& file) {
         WriteBytes(file, "{\"level\": 4}\n");
         fs::permissions(file, fs::perms::owner_write);
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "noReadPermission" && ::geteuid() == 0) continue;  // root reads anyway
    TempDir tmp;
    const fs::path file = tmp.Path() / "prefs.json";
    c.prepare(file);
    const std::vector<std::string> before = FileNames(tmp.Path());
    const auto type = fs::symlink_status(file).type();
    Store store(file);
    bw::log::ScopedCapture log;
    EXPECT_FALSE(store.Load());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("cannot load " + file.string()), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.reason), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find("left in place"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find("saving nothing this run"), std::string::npos) << log.Lines()[0];
    EXPECT_TRUE(AsideFiles(tmp.Path()).empty()) << "not moved aside";

    store.SetInt("level", 2);
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.GetInt("level", 1), 2) << "kept in memory";
    EXPECT_EQ(FileNames(tmp.Path()), before) << "nothing written over it or beside it";
    EXPECT_EQ(fs::symlink_status(file).type(), type) << "left as it was";
    EXPECT_NE(log.Lines().back().find("cannot save " + file.string()), std::string::npos)
        << log.Lines().back();
  }
}

// ---- write failures -------------------------------------------------------------------------

// A directory that may be written but not listed: the rename happens, the directory cannot be
// opened to sync it. The save did happen, and says so. Run as an unprivileged user in a child,
// since root reads any directory.
TEST(PrefsStore, SaveInADirectoryThatCannotBeListedSaysItSaved) {
  TempDir tmp;
  const fs::path dir = tmp.Path() / "data";
  fs::create_directories(dir);
  const uid_t nobody = 65534;
  // As root, hands the directory to the user the child will become, so that the owner's permission
  // bits set next apply to it.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0);
  }
  // Write and search without read: names can be created and renamed, but the directory itself
  // cannot be opened for reading.
  fs::permissions(dir, fs::perms::owner_write | fs::perms::owner_exec);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Exit code 3 tells a failed switch from a failed save, which gives 1.
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
    // The child leaves through _exit below, which skips destructors; a normal return would unwind
    // tmp, which the parent still uses, and carry on with the test run.
    Store store(dir / "prefs.json");
    store.SetInt("level", 6);
    ::_exit(store.Save() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported a failure";
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(dir / "prefs.json"), "{\n  \"level\": 6\n}\n");
}

TEST(PrefsStore, WriteFailuresAreReportedAndKeepValuesAndOldFile) {
  struct Case {
    const char* name;
    fs::path (*prepare)(const fs::path& tmp);  // returns the store's file
    const char* reason;
  };
  // Each case fails at another point: no directory can be made below a regular file, a directory
  // with content cannot be replaced by a file, and in the last one the old file is there but
  // nothing new can be created beside it.
  const Case cases[] = {
      {"dataDirBelowARegularFile",
       [](const fs::path& tmp) {
         WriteBytes(tmp / "blocker", "x");
         return tmp / "blocker" / "data" / "prefs.json";
       },
       "Not a directory"},
      {"fileNameTakenByADirectory",
       [](const fs::path& tmp) {
         fs::create_directories(tmp / "prefs.json" / "keep");
         return tmp / "prefs.json";
       },
       "cannot replace"},
      {"readOnlyDirectory",
       [](const fs::path& tmp) {
         WriteBytes(tmp / "prefs.json", "{\"level\": 2}\n");
         fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_exec);
         return tmp / "prefs.json";
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "readOnlyDirectory" && ::geteuid() == 0) continue;  // root writes anyway
    TempDir tmp;
    const fs::path file = c.prepare(tmp.Path());
    const std::string before = fs::is_regular_file(file) ? ReadBytes(file) : "";
    Store store(file);
    store.SetInt("level", 5);
    bw::log::ScopedCapture log;
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.GetInt("level", 1), 5) << "values stay in memory";
    EXPECT_TRUE(store.HasUnsavedChanges());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("cannot save " + file.string()), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.reason), std::string::npos) << log.Lines()[0];
    if (!before.empty()) {
      EXPECT_EQ(ReadBytes(file), before);
    }
    // In the first case the parent is not a directory, and listing it would throw.
    if (fs::is_directory(file.parent_path())) {
      for (const std::string& name : FileNames(file.parent_path())) {
        EXPECT_FALSE(name.starts_with("prefs.json.tmp-")) << "temporary left behind: " << name;
      }
    }
  }
}

// ---- data directory and the default store ---------------------------------------------------

namespace {
// Sets environment variables for one scope and restores them after.
class ScopedEnv {
 public:
  // A null value removes the variable. The old value is copied before the change, since the
  // pointer from getenv need not outlive it.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores newest first, so that a variable set twice ends at its first value: A changed to B,
  // then C, goes back to B and then A.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  // nullopt marks a variable that was not set, which is not the same as one set to an empty
  // string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class PrefsDefault : public testing::Test {
 protected:
  // Override and default store belong to the process and would otherwise carry over into the next
  // test.
  void TearDown() override {
    bw::prefs::SetDataDirOverride({});
    bw::prefs::ResetDefault();
  }
};
}  // namespace

TEST_F(PrefsDefault, DataDirFollowsOverrideThenEnvironment) {
  struct Case {
    const char* name;
    const char* override;
    const char* dataDir;  // BEACHWORKS_DATA_DIR
    const char* xdg;      // XDG_DATA_HOME
    const char* expect;
  };
  // The order is override, BEACHWORKS_DATA_DIR, XDG_DATA_HOME, then HOME. An empty variable counts
  // as unset, and a relative XDG_DATA_HOME is skipped too. The first two are used as they stand,
  // so /d stays /d while /x becomes /x/beachworks.
  const Case cases[] = {
      {"overrideWins", "/o", "/d", "/x", "/o"},
      {"variableBeforeXdg", nullptr, "/d", "/x", "/d"},
      {"xdgDataHome", nullptr, nullptr, "/x", "/x/beachworks"},
      {"emptyVariableIgnored", nullptr, "", "/x", "/x/beachworks"},
      {"relativeXdgIgnored", nullptr, nullptr, "rel", "/home/p/.local/share/beachworks"},
      {"emptyXdgIgnored", nullptr, nullptr, "", "/home/p/.local/share/beachworks"},
      {"home", nullptr, nullptr, nullptr, "/home/p/.local/share/beachworks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    env.Set("HOME", "/home/p");
    // Called even when the value is null, which unsets the variable, so the environment of the
    // machine running the test cannot decide a case.
    env.Set("BEACHWORKS_DATA_DIR", c.dataDir);
    env.Set("XDG_DATA_HOME", c.xdg);
    bw::prefs::SetDataDirOverride(c.override ? fs::path(c.override) : fs::path());
    EXPECT_EQ(bw::prefs::DataDir(), fs::path(c.expect));
  }
}

TEST_F(PrefsDefault, UseDirectoryLoadsAndResetDropsUnsavedChanges) {
  TempDir tmp;
  WriteBytes(tmp.Path() / "prefs.json", "{\"level\": 5}");
  // No Load is called here: the values come in through UseDirectory, so the file has to exist
  // first.
  Store& store = bw::prefs::UseDirectory(tmp.Path());
  EXPECT_EQ(&store, &bw::prefs::Default()) << "one store for the process";
  EXPECT_EQ(bw::prefs::DataDir(), tmp.Path());
  EXPECT_EQ(store.File(), tmp.Path() / "prefs.json");
  EXPECT_EQ(store.GetInt("level", 1), 5);

  bw::prefs::Default().SetInt("level", 6);
  bw::prefs::ResetDefault();  // like a kill: the unsaved 6 is gone
  // The directory choice outlasts the reset: Default starts again from the same file and finds the
  // saved 5.
  EXPECT_EQ(bw::prefs::Default().GetInt("level", 1), 5);

  bw::prefs::Default().SetInt("level", 7);
  EXPECT_TRUE(bw::prefs::FlushDefault());  // the quit path
  Store reloaded(tmp.Path() / "prefs.json");
  reloaded.Load();
  EXPECT_EQ(reloaded.GetInt("level", 1), 7);

  // With the file gone, an unneeded write would bring it back, which makes it visible.
  fs::remove(tmp.Path() / "prefs.json");
  EXPECT_TRUE(bw::prefs::FlushDefault());
  EXPECT_FALSE(fs::exists(tmp.Path() / "prefs.json")) << "nothing changed: nothing written";
}

// ---- kill at any moment ---------------------------------------------------------------------

TEST(PrefsKill, KillDuringSavesAlwaysLeavesOneCompleteGeneration) {
  // The game's eight keys plus padding: a file of some 30 KB takes long enough to write
  // that kills land in the middle of writing it, which is where a non-atomic save tears.
  std::vector<std::string> keys = {"level",   "levelUnlock",   "score",        "rateUs",
                                   "control", "swordSelected", "sword1Unlock", "sword2Unlock"};
  for (int i = 0; i < 1500; ++i) keys.push_back("padding" + std::to_string(i));
  TempDir tmp;
  const fs::path file = tmp.Path() / "prefs.json";
  // A new seed in each run varies where the kills land; the trace prints it on failure so that the
  // same delays can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 4000);

  int lastGeneration = 0;
  for (int round = 0; round < 40; ++round) {
    // The pipe carries one byte from child to parent, sent once the child's first save is
    // complete, so the kill never comes before a save the round can be judged by.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves generation after generation from where the file stands, as fast as it can.
      ::close(ready[0]);
      Store store(file);
      store.Load();
      // A save gives all keys the same number, so level alone tells which generation the file
      // holds. With no file yet it is 0 and the first save writes 1.
      int generation = store.GetInt("level", 0);
      // Has no end of its own; only the kill, or a failed save with code 3, stops it.
      for (bool first = true;; first = false) {
        ++generation;
        for (const std::string& key : keys) store.SetInt(key, generation);
        if (!store.Save()) ::_exit(3);
        if (first) {
          // Tells the parent that this round has saved at least once.
          [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
          ::close(ready[1]);
        }
      }
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the byte comes. The parent has closed its own writing end, so if the child dies
    // early the read returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "child died before its first save";
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delayUs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone, so no writer is left when the file is checked.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended by itself: " << status;

    Store check(file);
    bw::log::ScopedCapture log;
    ASSERT_TRUE(check.Load()) << "round " << round << ": " << (log.Lines().empty() ? "" : log.Lines()[0]);
    const int generation = check.GetInt("level", -1);
    for (const std::string& key : keys) {
      ASSERT_TRUE(check.HasKey(key)) << "round " << round << " lost key " << key;
      ASSERT_EQ(check.GetInt(key, -1), generation) << "round " << round << ": mixed generations at " << key;
    }
    // Strictly greater, since the byte proved one full save in this round. If the file stood at 12
    // and the kill hits the save of 14, both 13 and 14 are right, but 12 means that 13 was lost.
    ASSERT_GT(generation, lastGeneration) << "round " << round << ": a completed save was lost";
    lastGeneration = generation;
  }
  EXPECT_TRUE(AsideFiles(tmp.Path()).empty());
  EXPECT_EQ(FileNames(tmp.Path()), std::vector<std::string>{"prefs.json"}) << "Load removes leftovers";
}
