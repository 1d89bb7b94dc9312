/*
 * Runs the settings store against real files in a scratch folder: loading, defaults, range checks,
 * saving and overrides, and also the choice of the config folder and the graphics presets. Most
 * tests write raw bytes, load them through a Store, read values by key, save, and then parse the
 * file without the store, so that memory and disk are checked apart. Captured log lines matter
 * because the store reports a bad value there and carries on with a usable one. The folder test
 * changes process-wide state and has to put it back.
 */
#include "platform/settings/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/settings/keys.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using bw::settings::Store;
using Json = nlohmann::json;

namespace {

// The scratch folder and its settings file.
class TempDir : public bw::test::TempDir {
 public:
  TempDir() : bw::test::TempDir("bw-settings") {}
  fs::path File() const { return Path() / "settings.json"; }
};

// The temporary stream closes at the end of the statement, so the file is complete before a Store
// opens it. Binary mode keeps the bytes exactly as given.
void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A file that cannot be opened reads as an empty string, with no error of its own.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Directory order is unspecified, so callers check the count before they use the first entry.
std::vector<fs::path> Aside(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("settings.json.corrupt-")) found.push_back(e.path());
  return found;
}

TEST(SettingsStore, ValuesSurviveASaveAndOtherSectionsAreKeptAsTheyWere) {
  TempDir tmp;
  // A section of another module and a key of a newer game: not the store's to judge.
  Write(tmp.File(), R"({"bindings": {"Vertical": ["W", "pad:leftY"]}, "future": {"x": [1, 2]},
                        "audio": {"master": 0.5, "surround": true}})");
  {
    Store s(tmp.File());
    ASSERT_TRUE(s.Load());
    EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kMasterVolume), 0.5);
    EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kMusicVolume), 1.0) << "absent: the default";
    EXPECT_EQ(s.GetJson("bindings")->at("Vertical")[1], "pad:leftY");
    EXPECT_TRUE(s.Set(bw::settings::kMusicVolume, 0.25));
    EXPECT_TRUE(s.Set(bw::settings::kShadows, "low"));
    EXPECT_TRUE(s.Set(bw::settings::kFullscreen, true));
    // Setting a whole section replaces it and does not merge: "Vertical" is gone when the file is
    // read again.
    EXPECT_TRUE(s.Set("bindings", Json{{"Horizontal", {"D"}}}));
    EXPECT_TRUE(s.HasUnsavedChanges());
    ASSERT_TRUE(s.Save());
  }
  // A second store shares no memory with the first, so what it returns must have come from the
  // disk.
  Store again(tmp.File());
  ASSERT_TRUE(again.Load());
  EXPECT_DOUBLE_EQ(again.GetNumber(bw::settings::kMusicVolume), 0.25);
  EXPECT_EQ(again.GetString(bw::settings::kShadows), "low");
  EXPECT_TRUE(again.GetBool(bw::settings::kFullscreen));
  EXPECT_EQ(*again.GetJson("bindings"), (Json{{"Horizontal", {"D"}}}));
  const Json file = Json::parse(Read(tmp.File()));
  EXPECT_EQ(file["future"], (Json{{"x", {1, 2}}}));
  // The save added "music" to this same section, so it has to write into the existing object and
  // not rebuild it from the keys it knows.
  EXPECT_EQ(file["audio"]["surround"], true);
  EXPECT_EQ(file["audio"]["master"], 0.5);
  EXPECT_TRUE(Aside(tmp.Path()).empty());
}

TEST(SettingsStore, ADamagedFileIsKeptAsideWithOneLineAndTheDefaultsAreUsed) {
  // A syntax error, a wrong top-level type, a repeated key and an empty file. In the first, the
  // trailing comma is column 25, so the error is reported at the brace in column 26.
  const struct {
    const char* bytes;
    const char* reason;
  } cases[] = {
      {"{\"audio\": {\"master\": 0.5,}", "line 1, column 26"},
      {"[1, 2]", "expected an object of settings, found array"},
      {"{\"audio\": {}, \"audio\": {}}", "/audio: this key is written twice"},
      {"", "line 1, column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A fresh folder for each case, so that exactly one file set aside can be expected.
    TempDir tmp;
    Write(tmp.File(), c.bytes);
    bw::log::ScopedCapture log;
    Store s(tmp.File());
    // Load reports failure, yet the store stays usable: reads give the defaults, and a later save
    // works because the damaged file has left the path.
    EXPECT_FALSE(s.Load());
    EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kMasterVolume), 1.0);
    const auto aside = Aside(tmp.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Read(aside[0]), c.bytes) << "kept byte for byte";
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    EXPECT_NE(line.find("settings: cannot load " + tmp.File().string()), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_NE(line.find("moved it aside to " + aside[0].string()), std::string::npos) << line;
    // The next save writes a new file beside the kept one.
    s.Set(bw::settings::kMasterVolume, 0.3);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(Json::parse(Read(tmp.File()))["audio"]["master"], 0.3);
    EXPECT_EQ(Read(aside[0]), c.bytes);
  }
}

TEST(SettingsStore, AFileThatIsNoFileIsLeftAloneAndNotSavedOver) {
  TempDir tmp;
  // A directory with the settings file's name makes the path exist without being readable as a
  // file.
  fs::create_directory(tmp.File());
  bw::log::ScopedCapture log;
  Store s(tmp.File());
  EXPECT_FALSE(s.Load());
  EXPECT_TRUE(log.Contains("is not a regular file (a directory); left in place"));
  s.Set(bw::settings::kVsync, false);
  // Save has to fail here, as writing would mean replacing something the store did not create.
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(fs::is_directory(tmp.File()));
  EXPECT_FALSE(s.GetBool(bw::settings::kVsync)) << "the value stays in memory";
}

TEST(SettingsStore, DefinedKeysAreCheckedAtLoadClampedOrDefaultedWithALine) {
  const struct {
    std::string_view key;
    // JSON text pasted into the file as it stands, which is why strings carry their own quotes.
    const char* stored;
    const char* expected;  // JSON of the value read and written back
    const char* line;      // "" for none
  } cases[] = {
      {bw::settings::kMasterVolume, "3", "1.0",
       "/audio/master: 3 is outside a number from 0 to 1; clamped to 1"},
      {bw::settings::kMasterVolume, "-0.5", "0.0", "clamped to 0"},
      {bw::settings::kMasterVolume, "0.4", "0.4", ""},
      {bw::settings::kWindowWidth, "100", "640", "/display/width: 100 is outside a whole number from 640"},
      {bw::settings::kWindowWidth, "1000.6", "1001", "clamped to 1001"},
      {bw::settings::kWindowWidth, "1024", "1024", ""},
      {bw::settings::kRenderScale, "0", "0", ""},  // automatic
      {bw::settings::kRenderScale, "0.2", "0.5", "(or 0); clamped to 0.5"},
      {bw::settings::kRenderScale, "7", "1.0", "clamped to 1"},
      {bw::settings::kShadows, "\"ultra\"", "\"automatic\"",
       "/graphics/shadows: expected one of \"automatic\", \"off\", \"low\", \"high\", found \"ultra\"; using "
       "the "
       "default \"automatic\""},
      {bw::settings::kVsync, "\"yes\"", "true",
       "expected true or false, found \"yes\"; using the default true"},
      {bw::settings::kDeadZone, "null", "0.15", "expected a number from 0 to 0.9, found null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
    TempDir tmp;
    const std::string key(c.key);
    // Splits at the first dot: "audio.master" with stored "3" gives the file {"audio": {"master":
    // 3, "other": "kept"}}.
    const std::string section = key.substr(0, key.find('.')), name = key.substr(key.find('.') + 1);
    Write(tmp.File(), "{\"" + section + "\": {\"" + name + "\": " + c.stored + ", \"other\": \"kept\"}}");
    bw::log::ScopedCapture log;
    Store s(tmp.File());
    EXPECT_TRUE(s.Load()) << "a bad value is no damaged file";
    // The JSON library compares numbers by value across integer and float, so 1 matches an
    // expected 1.0. A width of 1000.6 is in range but not whole, so it reads as 1001 and is logged
    // like a clamp.
    EXPECT_EQ(*s.GetJson(c.key), Json::parse(c.expected));
    if (*c.line) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_NE(log.Lines()[0].find("settings: " + tmp.File().string() + ": "), std::string::npos)
          << log.Lines()[0];
      EXPECT_NE(log.Lines()[0].find(c.line), std::string::npos) << log.Lines()[0];
    } else {
      // The message indexes the first line, which is fine because it is evaluated when the
      // expectation fails, and then a line exists.
      EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    }
    ASSERT_TRUE(s.Save());
    const Json file = Json::parse(Read(tmp.File()));
    // The corrected value is what gets written, so the next load finds nothing to complain about,
    // while the unknown neighbour stays as it was.
    EXPECT_EQ(file[section][name], Json::parse(c.expected));
    EXPECT_EQ(file[section]["other"], "kept");
  }
}

TEST(SettingsStore, SetChecksLikeALoadAndRefusesTheWrongKind) {
  // Nothing here loads or saves, so an empty path will do.
  Store s{fs::path()};
  bw::log::ScopedCapture log;
  // A number out of range still counts as accepted: 9 is clamped to 1 and Set returns true. The
  // log names the dotted key, where a load names the file and a slash path.
  EXPECT_TRUE(s.Set(bw::settings::kUiScale, 9));
  EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kUiScale), 1.0);
  EXPECT_TRUE(log.Contains("settings: ui.scale: 9 is outside a number from 0.75 to 1; clamped to 1"));
  EXPECT_FALSE(s.Set(bw::settings::kShadows, "ultra"));
  // The number 1 is not taken for true; a refused Set leaves the earlier value in place.
  EXPECT_FALSE(s.Set(bw::settings::kFullscreen, 1));
  EXPECT_EQ(s.GetString(bw::settings::kShadows), "automatic");
  EXPECT_FALSE(s.GetBool(bw::settings::kFullscreen));
  EXPECT_TRUE(log.Contains("settings: graphics.shadows: expected one of"));
  // The clamp above left 1.0, which is also the default, so a different value is needed to make
  // the reset visible.
  EXPECT_TRUE(s.Set(bw::settings::kUiScale, 0.8));
  s.ResetDefinedToDefaults();
  EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kUiScale), 1.0);
}

TEST(SettingsStore, AnOverrideHoldsForTheRunAndIsNeverWritten) {
  TempDir tmp;
  Write(tmp.File(), R"({"audio": {"master": 0.5}})");
  Store s(tmp.File());
  ASSERT_TRUE(s.Load());
  // Override takes text and returns an error message, with an empty string meaning success. "0.25"
  // is read as a number and "false" as a boolean.
  EXPECT_EQ(s.Override(bw::settings::kMasterVolume, "0.25"), "");
  EXPECT_EQ(s.Override(bw::settings::kVsync, "false"), "");
  EXPECT_EQ(s.Override(bw::settings::kShadows, "off"), "") << "a bare word is a string";
  EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kMasterVolume), 0.25);
  EXPECT_FALSE(s.GetBool(bw::settings::kVsync));
  EXPECT_EQ(s.GetString(bw::settings::kShadows), "off");
  EXPECT_TRUE(s.IsOverridden(bw::settings::kVsync));
  s.Set(bw::settings::kMusicVolume, 0.75);  // a change of something else is saved
  ASSERT_TRUE(s.Save());
  Json file = Json::parse(Read(tmp.File()));
  // The whole file is compared: master is still 0.5 and not the override's 0.25, music is added,
  // and the overridden vsync and shadows do not appear.
  EXPECT_EQ(file, (Json{{"audio", {{"master", 0.5}, {"music", 0.75}}}}));
  // What the player chooses replaces the override, and is saved.
  s.Set(bw::settings::kVsync, true);
  EXPECT_FALSE(s.IsOverridden(bw::settings::kVsync));
  EXPECT_TRUE(s.GetBool(bw::settings::kVsync));
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(Json::parse(Read(tmp.File()))["display"]["vsync"], true);

  EXPECT_EQ(s.Override(bw::settings::kShadows, "ultra"),
            "graphics.shadows: expected one of \"automatic\", \"off\", \"low\", \"high\", found \"ultra\"");
  EXPECT_EQ(s.Override(bw::settings::kFullscreen, "maybe"),
            "display.fullscreen: expected true or false, found \"maybe\"");
  // The key lacks its final "s". An override needs a defined key, whereas Set accepts a free
  // section such as "bindings".
  EXPECT_EQ(s.Override("graphics.shadow", "off"), "graphics.shadow: no such setting");
  EXPECT_EQ(s.GetString(bw::settings::kShadows), "off") << "a refused override changes nothing";
}

TEST(SettingsStore, TheFolderIsTheOptionElseTheVariableElseXdgElseHome) {
  const char* names[] = {"BEACHWORKS_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
  // An empty optional marks a variable that was not set, which differs from one set to an empty
  // string. The values are copied because setenv may invalidate the pointers from getenv.
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names)
    saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
  // An empty string counts as not set at every level. "beachworks" is appended to the XDG and home
  // folders but not to a folder named outright, and a relative XDG path is skipped in favour of
  // home.
  const struct {
    const char* option;
    const char* variable;
    const char* xdg;
    const char* expected;
    // True when the folder came from the option or the program's own variable, false when it was
    // derived from XDG or home.
    bool given;
  } cases[] = {
      {"/opt/cfg", "/env/cfg", "/xdg", "/opt/cfg", true},
      {"", "/env/cfg", "/xdg", "/env/cfg", true},
      {"", "", "/xdg", "/xdg/beachworks", false},
      {"", "", "relative/xdg", "/home/p/.config/beachworks", false},
      {"", "", "", "/home/p/.config/beachworks", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    bw::settings::SetConfigDirOverride(c.option);
    ::setenv("BEACHWORKS_CONFIG_DIR", c.variable, 1);
    ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
    ::setenv("HOME", "/home/p", 1);
    // EXPECT lets the loop go on after a mismatch, so the clean-up below is still reached; an
    // ASSERT would leave the environment changed for later tests.
    EXPECT_EQ(bw::settings::ConfigDir(), fs::path(c.expected));
    EXPECT_EQ(bw::settings::ConfigDirGiven(), c.given);
  }
  // The override belongs to the process and not to a store, so it has to be cleared along with the
  // variables.
  bw::settings::SetConfigDirOverride({});
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i])
      ::setenv(names[i], saved[i]->c_str(), 1);
    else
      ::unsetenv(names[i]);
  }
}

TEST(SettingsStore, PresetsSetThePictureSettings) {
  Store s{fs::path()};
  ASSERT_TRUE(bw::settings::ApplyGraphicsPreset(s, "fast"));
  EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kRenderScale), 0.5);
  EXPECT_EQ(s.GetString(bw::settings::kShadows), "low");
  EXPECT_EQ(s.GetString(bw::settings::kAntiAliasing), "off");
  // Applied on top of "fast", so each of the three values must be overwritten: scale 0.5 to 1.0,
  // shadows low to high, anti-aliasing off to 4x.
  ASSERT_TRUE(bw::settings::ApplyGraphicsPreset(s, "quality"));
  EXPECT_DOUBLE_EQ(s.GetNumber(bw::settings::kRenderScale), 1.0);
  EXPECT_EQ(s.GetString(bw::settings::kShadows), "high");
  EXPECT_EQ(s.GetString(bw::settings::kAntiAliasing), "4x");
  // An unknown preset name is reported through the return value.
  EXPECT_FALSE(bw::settings::ApplyGraphicsPreset(s, "ultra"));
}

}  // namespace
