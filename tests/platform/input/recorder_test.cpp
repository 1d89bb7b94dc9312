// Recording a play: what reached the input state and the UI from outside the frame, and what an
// input file's player wrote, replays into a fresh world frame for frame; what the frame derives
// itself is not recorded.
#include "platform/input/recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace bw::input {
namespace {

// Notes everything a script could read, every frame; in frame 5 it writes input itself.
class InputTrace : public Component {
  BW_CLASS(InputTrace)
 public:
  std::vector<std::string>* trace = nullptr;
  void Update() override {
    const uint64_t frame = GetWorld().frameCount();
    std::string s = std::to_string(frame) + ":";
    for (Key k : {Key::W, Key::Space, Key::E})
      s += " " + std::string(KeyName(k)) + (GetKeyDown(k) ? "v" : GetKeyUp(k) ? "^" : GetKey(k) ? "_" : "");
    for (const Touch& t : Touches())
      s += " t" + std::to_string(t.fingerId) + "/" + std::to_string(static_cast<int>(t.phase)) + "/" +
           std::to_string(t.position.x);
    s += " m" + std::to_string(MousePosition().x) + (GetMouseButton(1) ? "R" : "") +
         std::to_string(MouseScroll());
    s += " V" + std::to_string(GetAxis("Vertical"));
    s += " pad" + std::to_string(DrivingPad().value_or(-1)) + (GetPadButton(PadButton::A) ? "A" : "") +
         std::to_string(GetPadAxis(PadAxis::LeftX));
    auto& ui = GetWorld().Service<ui::UiSystem>();
    s += " s" + std::to_string(ui.ScreenSize().x) + (ui.IsPressed(ui::kMousePointer) ? " ui-down" : "");
    trace->push_back(s);
    if (frame == 5) {  // derived in the frame: the replay derives it again
      PressKey(Key::E);
      ui.PointerDown(7, {1, 1});
    }
  }
};
void InputTrace::Describe(reflect::ClassBuilder<InputTrace>&) {}

struct Play {
  std::vector<std::string> trace;
  log::ScopedCapture logs;
  World world;
  UiBridge ui;
  Play() {
    world.Service<InputService>();
    ui = ConnectUi(world, {1280, 720});
    world.CreateObject("Trace").AddComponent<InputTrace>().trace = &trace;
  }
};

InputFile ParseRecording(const std::string& text) {
  InputFileLoad load = ParseInputFile(text, "rec.json");
  EXPECT_TRUE(load.file) << (load.errors.empty() ? "" : load.errors[0].Text());
  return load.file ? *load.file : InputFile{};
}

TEST(Recorder, APlayReplaysFrameForFrame) {
  // The window's devices between frames, keyed by the frame they come before.
  const std::vector<std::pair<int, std::function<void(World&)>>> devices = {
      {1, [](World&) { PressKey(Key::W); }},
      {1,
       [](World&) {
         SetMousePosition({40.5f, 7});
       }},
      {2,
       [](World&) {
         PointerDown(1, {10, 20});
       }},
      {2,
       [](World& w) {
         w.Service<ui::UiSystem>().PointerDown(ui::kMousePointer, {300, 200});
       }},
      {3,
       [](World&) {
         PointerMove(1, {11.25f, 20});
       }},
      {3, [](World&) { ReleaseKey(Key::W); }},
      {3, [](World&) { PressKey(Key::W); }},  // a tap between two frames
      {4,
       [](World&) {
         PointerUp(1, {12, 20});
       }},
      {4, [](World&) { SetMouseButton(1, true); }},
      {4, [](World& w) { w.Service<ui::UiSystem>().Release(ui::kMousePointer); }},
      {6, [](World& w) { w.Service<ui::UiSystem>().SetScreenSize(800, 600); }},
      {7, [](World&) { PointerCancel(2); }},
      {7, [](World&) { ConnectPad(3); }},
      {8, [](World&) { SetPadButton(3, PadButton::A, true); }},
      {8, [](World&) { SetPadAxis(3, PadAxis::LeftX, 0.625f); }},
      {9, [](World&) { DisconnectPad(3); }},
      {9, [](World&) { ScrollMouse(-1.5f); }},
  };
  // And an input file played into the same window (its axis writes and its tap).
  const char* file = R"({"events": [{"at": 0.05, "axis": "Vertical", "value": 0.5, "for": 0.05},
                                   {"at": 0.1, "key": "Space"}]})";
  std::string recorded;
  std::vector<std::string> original;
  {
    Play a;
    Recorder recorder(a.world);
    InputPlayer player(a.world, ParseRecording(file), a.ui);
    for (int frame = 0; frame < 12; ++frame) {
      for (const auto& [before, act] : devices)
        if (before == frame) act(a.world);
      a.world.Step(1.0 / 60.0);
    }
    EXPECT_EQ(recorder.Frames(), 12u);
    recorded = recorder.EventsJson();
    original = a.trace;
  }
  EXPECT_EQ(recorded.find("\"E\""), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("\"id\": 7"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("\"axis\": \"Vertical\", \"value\": 0.5"), std::string::npos) << recorded;

  Play b;
  InputPlayer replay(b.world, ParseRecording("{\"events\": [\n" + recorded + "\n]}"), b.ui);
  for (int frame = 0; frame < 12; ++frame) b.world.Step(1.0 / 60.0);
  EXPECT_EQ(b.trace, original);
  // The trace shows what was played: W down, the tap, the touch, the mouse button, the screen.
  ASSERT_EQ(original.size(), 12u);
  EXPECT_NE(original[1].find("Wv"), std::string::npos) << original[1];
  EXPECT_NE(original[4].find("Wv"), std::string::npos) << original[4];
  EXPECT_NE(original[6].find("s800"), std::string::npos) << original[6];
  EXPECT_NE(original[8].find("pad3A0."), std::string::npos) << original[8];
  EXPECT_NE(original[9].find("-1.5"), std::string::npos) << original[9];
}

}  // namespace
}  // namespace bw::input
