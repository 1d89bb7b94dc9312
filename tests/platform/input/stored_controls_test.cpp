// The bindings the player changed, kept in the settings file: a change survives a restart (the
// file written, then read again by a fresh store), and a damaged section costs only its faulty
// entries, each named with its place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/actions.h"
#include "platform/input/stored_controls.h"
#include "platform/log/log.h"
#include "platform/settings/settings.h"

namespace bw::input {
namespace {

namespace fs = std::filesystem;

class StoredControls : public ::testing::Test {
 protected:
  StoredControls() : dir_(fs::temp_directory_path() / ("bw-bindings-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~StoredControls() override {
    settings::UseMemory();
    SetBindingsStore({});
    ResetBindings();
    SetDeadZone(kDefaultDeadZone);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& text) { std::ofstream(dir_ / "settings.json") << text; }
  // A new run: the defaults, then the file read by a fresh store.
  void Restart() {
    ResetBindings();
    UseStoredControls(settings::UseDirectory(dir_));
  }
  std::vector<std::string> Names(std::string_view id) {
    std::vector<std::string> out;
    for (Binding b : BindingsOf(id)) out.push_back(BindingName(b));
    return out;
  }
  fs::path dir_;
  log::ScopedCapture logs;
};

TEST_F(StoredControls, ARebindingSurvivesARestartAndOtherSettingsStay) {
  Write(R"({"audio": {"master": 0.25}, "controls": {"deadZone": 0.3}})");
  Restart();
  EXPECT_FLOAT_EQ(DeadZone(), 0.3f);
  ASSERT_TRUE(SetBindings("drive.forward", {Binding::OfKey(Key::Y), Binding::OfPad(PadButton::A)}));
  ASSERT_TRUE(SetBindings("ui.help", {}));  // unbound is kept as such
  SaveBindings();
  Restart();
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"Y", "Pad A"}));
  EXPECT_TRUE(Names("ui.help").empty());
  EXPECT_EQ(Names("drive.back"), (std::vector<std::string>{"S", "DownArrow", "Pad LeftTrigger+"}));
  EXPECT_DOUBLE_EQ(settings::Current().GetNumber("audio.master"), 0.25);
  ResetBindings();  // back to the defaults: the section empties
  SaveBindings();
  Restart();
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"W", "UpArrow", "Pad RightTrigger+"}));
  EXPECT_EQ(logs.Count("bindings"), 0);
}

TEST_F(StoredControls, ADamagedSectionCostsOnlyItsFaultyEntries) {
  struct Case {
    const char* section;
    std::vector<std::string> lines;  // what the log says, in order
    std::vector<std::string> left;   // a good entry beside them is used
  };
  const Case cases[] = {
      {R"({"drive.left": ["Q"], "drive.forward": ["W", "Pad Nope"], "no.such": ["A"], "drive.back": "S",
          "drive.right": [3]})",
       {"settings.json: /bindings/drive.back: expected a list of bindings",
        "settings.json: /bindings/drive.forward/1: \"Pad Nope\" is not a key or pad input",
        "settings.json: /bindings/drive.right/0: 3 is not a key or pad input",
        "settings.json: /bindings/no.such: no such action"},
       {"Q"}},
      {"5",
       {"settings.json: /bindings: expected an object of actions and their bindings, found 5"},
       {"A", "LeftArrow", "Pad LeftX-", "Pad LeftShoulder"}},
  };
  for (const Case& c : cases) {
    logs.Clear();
    Write(std::string(R"({"bindings": )") + c.section + "}");
    Restart();
    std::vector<std::string> lines;
    for (const std::string& l : logs.Lines())
      if (l.find("/bindings") != std::string::npos) lines.push_back(l.substr(0, l.find("; that control")));
    EXPECT_EQ(lines, c.lines) << c.section;
    EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"W", "UpArrow", "Pad RightTrigger+"}));
    EXPECT_EQ(Names("drive.back")[0], "S");
    EXPECT_EQ(Names("drive.left"), c.left);
  }
}

// A play from a file (a recording) uses the controls it names and the defaults for the rest,
// never the player's, and the Controls screen's saves leave the player's file alone.
TEST_F(StoredControls, APlayedFileUsesItsOwnControlsAndNeverSavesThem) {
  Write(R"({"controls": {"deadZone": 0.3, "invertY": true}, "bindings": {"drive.forward": ["Y"]}})");
  Restart();
  settings::Store& store = settings::Current();
  const InputControls file{{{std::string(settings::kDeadZone), "0.5"}}, R"({"drive.back": ["Q"]})"};
  EXPECT_TRUE(UseFileControls(store, file).empty());
  EXPECT_FLOAT_EQ(DeadZone(), 0.5f);
  EXPECT_FALSE(store.GetBool(settings::kInvertY));
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"W", "UpArrow", "Pad RightTrigger+"}));
  EXPECT_EQ(Names("drive.back"), (std::vector<std::string>{"Q"}));
  EXPECT_EQ(ControlsInForce(store), R"({"deadZone":0.5,"bindings":{"drive.back":["Q"]}})");
  SaveBindings();
  store.Save();
  Restart();
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"Y"}));
  EXPECT_FLOAT_EQ(DeadZone(), 0.3f);
  settings::Store& again = settings::Current();  // Restart made a new store
  EXPECT_EQ(UseFileControls(again, {{}, R"({"no.such": ["A"]})"}),
            (std::vector<std::string>{"/controls/bindings/no.such: no such action"}));
  EXPECT_EQ(ControlsInForce(again), "");  // the defaults: a recording names none
}

}  // namespace
}  // namespace bw::input
