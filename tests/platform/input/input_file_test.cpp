// Reading input files: a good file in every event kind, and the errors, each naming file,
// place and reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/input/playthrough.h"

namespace bw::input {
namespace {

// Runs input file text through ParseInputFile, and a path that does not exist through
// LoadInputFile, and checks the InputFileLoad that comes back. A good text gives a file and no
// errors; a bad one gives no file and at least one error with its file, place and reason. The
// error tests are tables walked by a loop that parses each row afresh, so rows do not depend on
// each other. These loops look only at the first error, so a row has to name the problem that is
// reported first; the last test covers how several problems in one text are gathered.
TEST(InputFile, ReadsEveryEventKind) {
  // The order of these events matters. Times may not go backwards, and the events for pad 2 sit
  // between its connect and its disconnect, because an event for a pad that is not connected at
  // that point is refused. Inserting an event shifts the indices used below and the expected
  // count.
  const char* text = R"({
    "level": 3, "expect": "complete", "seconds": 90, "seed": 7, "comment": "all kinds",
    "events": [
      {"at": 0.5, "axis": "Vertical", "value": 1, "for": 2},
      {"at": 1, "key": "Space", "down": true},
      {"key": "Alpha7"},
      {"at": 2, "click": "Canvas/Pause/btn_pause"},
      {"at": 2, "press": [100, 200], "pointer": 1},
      {"at": 2.5, "release": true, "pointer": 1},
      {"at": 3, "drag": "Level3/Pillar", "to": [640, 300], "seconds": 1},
      {"at": 3.5, "drag": [600, 200], "to": [500, 300], "mouseButton": "right", "hold": false},
      {"at": 3.5, "wheel": -2.5},
      {"at": 4, "driveTo": "Level1/Site/Destination", "vehicle": "Level1/Truck", "radius": 3, "timeout": 60},
      {"at": 4, "waitUntil": {"log": "Switch to loader"}, "timeout": 10},
      {"at": 5, "connect": 2},
      {"button": "DPadUp", "pad": 2, "down": true},
      {"stick": "Right", "x": -0.5, "pad": 2, "for": 1},
      {"trigger": "Left", "value": 0.25, "pad": 2},
      {"driveTo": "D", "vehicle": "V", "pad": 2},
      {"disconnect": 2}
    ]})";
  InputFileLoad load = ParseInputFile(text, "all.json");
  // ASSERT leaves the test here, before the next line dereferences an empty file. The streamed
  // errors[0] is evaluated only when the check fails, so it is not read from an empty list.
  ASSERT_TRUE(load.errors.empty()) << load.errors[0].Text();
  const InputFile& f = *load.file;
  EXPECT_EQ(f.level, 3);
  EXPECT_EQ(f.expect, "complete");
  EXPECT_EQ(f.seconds, 90);
  EXPECT_EQ(f.seed, 7u);
  // Also a guard: the subscripts below go up to 16 and would run past the end of a shorter list.
  ASSERT_EQ(f.events.size(), 17u);
  // std::get throws when the variant holds another type, so each of these lines also checks which
  // kind of event the parser chose.
  EXPECT_EQ(std::get<AxisEvent>(f.events[0].what).forSec, 2);
  EXPECT_EQ(f.events[2].at, 1);  // without "at": right after the previous event
  EXPECT_FALSE(std::get<KeyEvent>(f.events[2].what).down.has_value());  // a tap
  // A place is written either as [x, y] or as an object path. The array fills px here, while the
  // string of event 6 fills from.path below.
  EXPECT_EQ(std::get<PressEvent>(f.events[4].what).at.px, glm::vec2(100, 200));
  // A release may leave out its position; that stays an empty optional and does not turn into (0,
  // 0).
  EXPECT_FALSE(std::get<ReleaseEvent>(f.events[5].what).at.has_value());
  EXPECT_EQ(std::get<DragEvent>(f.events[6].what).from.path, "Level3/Pillar");
  // Event 6 does not write "hold", so this is the default, as it is for the wait in event 10.
  // Event 7 writes false and keeps it.
  EXPECT_TRUE(f.events[6].hold);
  EXPECT_FALSE(std::get<DragEvent>(f.events[6].what).button.has_value());
  // Comparing an optional with a value is false when the optional is empty, so this checks that a
  // button was stored as well as which one.
  EXPECT_EQ(std::get<DragEvent>(f.events[7].what).button, 1);  // the right button
  EXPECT_FALSE(f.events[7].hold);
  // Exact comparison of floats works here because -2.5, like the -0.5 and 0.25 further down, has
  // an exact binary form.
  EXPECT_EQ(std::get<WheelEvent>(f.events[8].what).notches, -2.5f);
  const auto& drive = std::get<DriveToEvent>(f.events[9].what);
  EXPECT_EQ(drive.settings.radius, 3.0f);
  // The timeout is kept on the event itself, while the radius goes into the settings of the drive.
  EXPECT_EQ(f.events[9].timeoutSec, 60);
  EXPECT_TRUE(f.events[10].hold);
  // Each event remembers its place in the file in the same form the errors use, with indices
  // counted from 0.
  EXPECT_EQ(f.events[10].where, "/events/10");
  using Pad = PadInputEvent;
  // Connect, button, stick, trigger and disconnect all parse into this one struct, and kind tells
  // them apart.
  EXPECT_EQ(std::get<Pad>(f.events[11].what).kind, Pad::Kind::Connect);
  EXPECT_EQ(std::get<Pad>(f.events[12].what).button, PadButton::DPadUp);
  const auto& stick = std::get<Pad>(f.events[13].what);
  EXPECT_TRUE(stick.right);
  // The event writes only x; the missing y reads as 0. One of the two is enough, but a stick event
  // with neither is refused.
  EXPECT_EQ(stick.value, glm::vec2(-0.5f, 0));
  EXPECT_EQ(stick.forSec, 1);
  // A trigger has a single number, which is kept in the x of the same vector a stick uses.
  EXPECT_EQ(std::get<Pad>(f.events[14].what).value.x, 0.25f);
  EXPECT_EQ(f.events[15].pad, 2);  // the drive's commands go through pad 2
  EXPECT_EQ(std::get<Pad>(f.events[16].what).kind, Pad::Kind::Disconnect);
}

TEST(InputFile, ErrorsNameThePlaceAndTheReason) {
  struct Case {
    const char* text;
    const char* where;
    // Matched as a part of the reason, so a row can quote just the telling words, such as "(0 to
    // 2)". The place has to match in full.
    const char* reason;
  };
  // Rows about buttons, sticks and triggers connect pad 0 first; without that they would stop at
  // "not connected" and not reach the check they are for. That is why their places start with
  // /events/1. Rows that quote a whole "takes ..." list have to change when the file, the controls
  // or that event gains a member.
  const Case cases[] = {
      {"{\"events\": [\n  {\"at\": 1, \"axis\": \"Vertical\" \"value\": 1}]}",
       "2:38",  // the parser stops after the token it cannot place
       "syntax error while parsing object"},
      {"", "1:1", "unexpected end of input"},
      {"[1]", "/", "expected an object with \"events\", found an array"},
      {R"({"levle": 2})", "/levle",
       "unknown member (the file takes comment, content, controls, dev, events, expect, frames, fullGame, "
       "level, profile, recorded, revision, screen, seconds, seed, version)"},
      {R"({"controls": {"deadzone": 0.2}})", "/controls/deadzone",
       "unknown member (the controls takes bindings, deadZone, holdToToggle, invertX, invertY, sensitivity)"},
      {R"({"controls": {"invertY": 1}})", "/controls/invertY", "expected true or false, found 1"},
      {R"({"screen": [1280]})", "/screen", "expected [width, height] in pixels"},
      {R"({"screen": [0, 720]})", "/screen/0", "number out of range: 0 (1 to 16384)"},
      {R"({"frames": 0})", "/frames", "number out of range"},
      {R"({"version": 9})", "/version", "expected a non-empty text"},
      {R"({"level": 0})", "/level", "number out of range: 0 (1 to 1000)"},
      {R"({"level": 1.5})", "/level", "expected a whole number, found 1.5"},
      {R"({"expect": "won"})", "/expect", "expected \"complete\" or \"over\", found \"won\""},
      {R"({"expect": "running"})", "/expect", "expected \"complete\" or \"over\", found \"running\""},
      {R"({"fullGame": true, "level": 2})", "/level", "a full-game run starts at the first scene"},
      {R"({"fullGame": 1})", "/fullGame", "expected true or false, found 1"},
      {R"({"profile": [1]})", "/profile", "expected an object of preference keys"},
      {R"({"profile": {"a b": 1}})", "/profile/a b", "a preference key is letters, digits and '_'"},
      {R"({"profile": {"levelUnlock": 2.5}})", "/profile/levelUnlock", "expected a whole number, found 2.5"},
      {R"({"profile": {"level": 3000000000}})", "/profile/level", "number out of range"},
      {R"({"events": [{"waitUntil": {"log": "x"}, "required": true}]})", "/events/0/required",
       "a required wait needs a \"timeout\" to fail at"},
      {R"({"events": {}})", "/events", "expected an array of events, found an object"},
      {R"({"events": [3]})", "/events/0", "expected an event object, found 3"},
      {R"({"events": [{"at": 1}]})", "/events/0", "an event needs one of axis, key"},
      {R"({"events": [{"key": "Space", "click": "A"}]})", "/events/0", "found key and click"},
      {R"({"events": [{"at": "soon", "key": "Space"}]})", "/events/0/at",
       "expected a number, found \"soon\""},
      {R"({"events": [{"at": -1, "key": "Space"}]})", "/events/0/at", "number out of range: -1 (0 or more)"},
      {R"({"events": [{"at": 2, "key": "Space"}, {"at": 1, "key": "Space"}]})", "/events/1/at",
       "1 is before the previous event's 2"},
      {R"({"events": [{"key": "Spce"}]})", "/events/0/key", "unknown key \"Spce\""},
      {R"({"events": [{"axis": "Vertical"}]})", "/events/0", "an axis event needs a value"},
      {R"({"events": [{"axis": "Vertical", "value": 2}]})", "/events/0/value",
       "number out of range: 2 (-1 to 1)"},
      {R"({"events": [{"axis": "", "value": 1}]})", "/events/0/axis",
       "expected a non-empty text, found \"\""},
      {R"({"events": [{"axis": "V", "value": 1, "for": 0}]})", "/events/0/for", "(more than 0)"},
      {R"({"events": [{"axis": "V", "value": 1, "hold": true}]})", "/events/0/hold",
       "unknown member (this event takes at, axis, comment, for, value)"},
      {R"({"events": [{"press": [1]}]})", "/events/0/press", "expected an object path or [x, y] in pixels"},
      {R"({"events": [{"drag": "A"}]})", "/events/0", "a drag needs \"to\""},
      {R"({"events": [{"drag": "A", "to": "B", "mouseButton": "left"}]})", "/events/0/mouseButton",
       "expected \"right\" or \"middle\""},
      {R"({"events": [{"drag": "A", "to": "B", "mouseButton": "right", "pointer": 1}]})", "/events/0/pointer",
       "a mouse-button drag has no pointer"},
      {R"({"events": [{"wheel": 200}]})", "/events/0/wheel", "number out of range: 200 (-100 to 100)"},
      {R"({"events": [{"wheel": 1, "to": "B"}]})", "/events/0/to",
       "unknown member (this event takes at, comment, wheel)"},
      {R"({"events": [{"driveTo": "Level1/Destination"}]})", "/events/0", "a driveTo needs \"vehicle\""},
      {R"({"events": [{"driveTo": "D", "vehicle": "V", "radius": -2}]})", "/events/0/radius",
       "number out of range"},
      {R"({"events": [{"waitUntil": {"log": "a", "active": "b"}}]})", "/events/0/waitUntil",
       "expected {\"log\": text} or {\"active\": object path}"},
      {R"({"events": [{"waitUntil": {"log": 5}}]})", "/events/0/waitUntil/log", "expected a non-empty text"},
      {R"({"events": [{"click": "A", "pointer": 12}]})", "/events/0/pointer",
       "unknown member (this event takes at, click, comment)"},
      {R"({"events": [{"press": "A", "pointer": 12}]})", "/events/0/pointer",
       "number out of range: 12 (0 to 9)"},
      // pad events
      {R"({"events": [{"button": "A"}]})", "/events/0", "pad 0 is not connected here (connect it first"},
      {R"({"events": [{"connect": 0}, {"disconnect": 0}, {"stick": "Left", "x": 1}]})", "/events/2",
       "pad 0 is not connected here"},
      {R"({"events": [{"connect": 1}, {"connect": 1}]})", "/events/1/connect", "pad 1 is connected already"},
      {R"({"events": [{"disconnect": 2}]})", "/events/0/disconnect", "pad 2 is not connected here"},
      {R"({"events": [{"connect": 8}]})", "/events/0/connect", "number out of range: 8 (0 to 7)"},
      {R"({"events": [{"connect": 0}, {"button": "Z"}]})", "/events/1/button",
       "unknown pad button \"Z\" (A, B"},
      {R"({"events": [{"connect": 0}, {"button": "A", "down": "yes"}]})", "/events/1/down",
       "expected true or false"},
      {R"({"events": [{"connect": 0}, {"stick": "Middle", "x": 1}]})", "/events/1/stick",
       "expected \"Left\" or \"Right\", found \"Middle\""},
      {R"({"events": [{"connect": 0}, {"stick": "Left"}]})", "/events/1", "a stick event needs x, y or both"},
      {R"({"events": [{"connect": 0}, {"stick": "Left", "x": 1.5}]})", "/events/1/x",
       "number out of range: 1.5 (-1 to 1)"},
      {R"({"events": [{"connect": 0}, {"trigger": "Right", "value": -0.5}]})", "/events/1/value",
       "number out of range: -0.5 (0 to 1)"},
      {R"({"events": [{"connect": 0}, {"trigger": "Right"}]})", "/events/1", "a trigger event needs a value"},
      {R"({"events": [{"connect": 0}, {"trigger": "Right", "value": 1, "x": 1}]})", "/events/1/x",
       "unknown member (this event takes at, comment, for, pad, trigger, value)"},
      {R"({"events": [{"connect": 0, "pad": 0}]})", "/events/0/pad", "unknown member"},
      {R"({"events": [{"driveTo": "D", "vehicle": "V", "pad": 3}]})", "/events/0",
       "pad 3 is not connected here"},
      {R"({"events": [{"mouse": "A"}]})", "/events/0/mouse", "expected [x, y] in pixels"},
      {R"({"events": [{"mouseButtonCall": 3, "down": true}]})", "/events/0/mouseButtonCall", "(0 to 2)"},
      {R"({"events": [{"mouseButtonCall": 1}]})", "/events/0", "a mouseButtonCall event needs \"down\""},
      {R"({"events": [{"touch": "tap", "id": 1}]})", "/events/0/touch",
       "expected one of \"down\", \"move\", \"up\", \"cancel\", found \"tap\""},
      {R"({"events": [{"touch": "down", "id": 1}]})", "/events/0", "needs \"px\""},
      {R"({"events": [{"ui": "release", "id": 1, "px": [1, 2]}]})", "/events/0", "takes no \"px\""},
      {R"({"events": [{"ui": "up", "px": [1, 2]}]})", "/events/0", "a ui event needs the pointer's \"id\""},
      {R"({"events": [{"screen": [800, 99999]}]})", "/events/0/screen/1", "number out of range"},
      {R"({"events": [{"padCall": "button", "id": 0, "padButton": "Q", "down": true}]})",
       "/events/0/padButton", "expected a pad button name"},
      {R"({"events": [{"padCall": "wave", "id": 0}]})", "/events/0/padCall", "expected \"connect\""},
  };
  for (const Case& c : cases) {
    InputFileLoad load = ParseInputFile(c.text, "bad.json");
    // One wrong member is enough to withhold the whole file; the caller does not get the events
    // that were fine.
    EXPECT_FALSE(load.file.has_value()) << c.text;
    // Reading errors[0] of an empty list would be undefined behaviour. A failure here ends the
    // test, so the rows after it do not run.
    ASSERT_FALSE(load.errors.empty()) << c.text;
    const InputFileError& e = load.errors[0];
    EXPECT_EQ(e.file, "bad.json");
    EXPECT_EQ(e.where, c.where) << c.text;
    EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.text << "\n  got: " << e.reason;
  }
}

// Files no one writes by hand: each once crashed, hung or passed silently.
TEST(InputFile, HostileFilesAreRefusedWithThePlace) {
  // Writes all the openings before all the closings, which gives 100000 real levels and not 100000
  // neighbours. With the "log" opening the innermost object has no value and is not valid JSON, so
  // that row also needs the depth error to be reported ahead of a syntax error.
  auto nested = [](const std::string& open, const std::string& close) {
    std::string out;
    for (int i = 0; i < 100000; ++i) out += open;
    for (int i = 0; i < 100000; ++i) out += close;
    return out;
  };
  struct Case {
    // Strings that own their text, because the two nested rows are joined at run time and a plain
    // pointer would outlive the temporary it points into.
    std::string text, where, reason;
  };
  // The two number sizes fail at different stages. 1e309 is beyond a double (about 1.8e308), so
  // the parser itself stops and gives line:column. 1e39 fits a double but not a float (about
  // 3.4e38), so it parses and is refused afterwards, at its path.
  const Case cases[] = {
      {"1e309", "1:5", "number overflow parsing '1e309'"},
      {R"({"events": [{"at": 1e309, "key": "Space"}]})", "1:24", "number overflow"},
      {R"({"level": 1, "level": 2})", "/level", "this key is written twice"},
      {R"({"events": [{"key": "Space", "down": true, "down": false}]})", "/events/0/down",
       "this key is written twice"},
      {R"({"events": [{"craneOver": "X", "crane": "C", "trolley": "T", "extra": )" + nested("[", "]") + "}]}",
       "/events/0/extra/0", "nested deeper than 64 levels"},
      {R"({"events": [{"waitUntil": )" + nested("{\"log\": ", "}") + "}]}", "/events/0/waitUntil/log",
       "nested deeper than 64 levels"},
      {R"({"events": [{"driveTo": "D", "vehicle": "V", "radius": 1e39}]})", "/events/0/radius",
       "number out of range"},
      {R"({"events": [{"press": [1e39, 0]}]})", "/events/0/press", "expected an object path or [x, y]"},
  };
  for (const Case& c : cases) {
    InputFileLoad load = ParseInputFile(c.text, "bad.json");
    // The nested texts are hundreds of thousands of characters long, so messages print only the
    // start. substr accepts a length beyond the end, which keeps the short rows working.
    EXPECT_FALSE(load.file.has_value()) << c.text.substr(0, 60);
    ASSERT_FALSE(load.errors.empty()) << c.text.substr(0, 60);
    // Only the start of the place is compared: a depth error may carry a path with one more part
    // for each level it went down, and the table does not fix how far that goes.
    EXPECT_TRUE(load.errors[0].where.starts_with(c.where)) << load.errors[0].Text().substr(0, 200);
    EXPECT_NE(load.errors[0].reason.find(c.reason), std::string::npos)
        << load.errors[0].Text().substr(0, 200);
  }
}

// Parsing goes on after a problem. Here the level is not a number, event 0 has an unknown key and
// event 1 lacks its value, which makes three errors in the order of the text. The bad event 0 does
// not keep event 1 from being checked.
TEST(InputFile, GathersEveryProblemAndNamesMissingFiles) {
  InputFileLoad load =
      ParseInputFile(R"({"level": "two", "events": [{"key": "Spce"}, {"axis": "V"}]})", "x.json");
  ASSERT_EQ(load.errors.size(), 3u);
  // Text() joins file, place and reason with ": ".
  EXPECT_EQ(load.errors[0].Text(), "x.json: /level: expected a whole number, found \"two\"");
  EXPECT_EQ(load.errors[2].where, "/events/1");

  // Nothing creates this file; the test relies on the temporary directory not holding one of this
  // name.
  const auto missing = std::filesystem::path(testing::TempDir()) / "no-such-input.json";
  // The assignment replaces the earlier result, so the three errors from above are gone and the
  // count starts again.
  load = LoadInputFile(missing);
  ASSERT_EQ(load.errors.size(), 1u);
  // A file that cannot be found has no place inside it, so the text goes straight from the name to
  // the reason. The name is the full path as it was passed in.
  EXPECT_EQ(load.errors[0].Text(), missing.string() + ": no such file");
}

}  // namespace
}  // namespace bw::input
