// The Controls screen: rebinding by key and by pad, the conflict question and its answers, Clear,
// Reset, cancelling, and that every change is handed to the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/ControlsScreen.h"
#include "platform/input/actions.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/ui/ui.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

using input::Key;
using input::PadButton;

class ControlsScreenTest : public test::WorldTest {
 protected:
  void SetUp() override {
    world.Service<input::InputService>();
    input::ConnectUi(world, {1280, 720});
    input::ResetBindings();
    input::SetBindingsStore({[this](const std::string& text) { saved.push_back(text); }});
    screen = &world.CreateObject("Menu").AddComponent<ControlsScreen>();
    Frames(1);
    screen->Open();
    Frames(1);
  }
  void TearDown() override {
    input::SetBindingsStore({});
    input::ResetBindings();
  }
  void Click(const std::string& path) {
    Object* o = world.Find(std::string(ControlsScreen::kRootName) + "/" + path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(world.Service<ui::UiSystem>().Click(*o)) << path;
    Frames(1);
  }
  void TapKey(Key k) {
    input::PressKey(k);
    Frames(1);
    input::ReleaseKey(k);
    Frames(1);
  }
  std::vector<std::string> Names(std::string_view id) {
    std::vector<std::string> out;
    for (input::Binding b : input::BindingsOf(id)) out.push_back(input::BindingName(b));
    return out;
  }
  ControlsScreen* screen = nullptr;
  std::vector<std::string> saved;
};

TEST_F(ControlsScreenTest, SetReplacesTheBindingsOfItsKindAndAddKeepsThem) {
  Click("Page/row_drive.forward/btnSet");
  TapKey(Key::Y);
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"Pad RightTrigger+", "Y"}));
  input::ConnectPad(0);
  Click("Page/row_drive.forward/btnAdd");
  input::SetPadButton(0, PadButton::Y, true);
  Frames(2);
  input::SetPadButton(0, PadButton::Y, false);
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"Pad RightTrigger+", "Y", "Pad Y"}));
  Click("Page/row_drive.forward/btnSet");
  input::SetPadAxis(0, input::PadAxis::RightY, 0.9f);  // a stick pushed past half way
  Frames(2);
  input::SetPadAxis(0, input::PadAxis::RightY, 0);
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"Y", "Pad RightY+"}));
  Click("Page/row_drive.forward/btnSet");
  TapKey(Key::Escape);  // cancels; Escape is no binding here
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"Y", "Pad RightY+"}));
  EXPECT_TRUE(screen->IsOpen()) << "the Escape of the capture did not also press Back";
  Click("Page/row_drive.forward/btnClear");
  EXPECT_TRUE(Names("drive.forward").empty());
  ASSERT_EQ(saved.size(), 4u);  // one save a change
  EXPECT_EQ(saved.back(), input::BindingsToJson());
  Click("btnReset");
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"W", "UpArrow", "Pad RightTrigger+"}));
  EXPECT_EQ(saved.back(), "{}");
}

// A binding the group's other row has: swap gives the other row what this one gave up, clear
// takes it from the other row, cancel changes nothing.
TEST_F(ControlsScreenTest, AConflictIsAskedAboutAndResolvedAsChosen) {
  struct Case {
    const char* answer;
    std::vector<std::string> right, left;
  };
  const Case cases[] = {
      {"btnSwap",
       {"Pad LeftX+", "Pad RightShoulder", "A"},
       {"LeftArrow", "Pad LeftX-", "Pad LeftShoulder", "D", "RightArrow"}},
      {"btnClearOther",
       {"Pad LeftX+", "Pad RightShoulder", "A"},
       {"LeftArrow", "Pad LeftX-", "Pad LeftShoulder"}},
      {"btnCancel",
       {"D", "RightArrow", "Pad LeftX+", "Pad RightShoulder"},
       {"A", "LeftArrow", "Pad LeftX-", "Pad LeftShoulder"}},
  };
  for (const Case& c : cases) {
    input::ResetBindings();
    Click("Page/row_drive.right/btnSet");
    TapKey(Key::A);  // steer left's key
    EXPECT_EQ(Names("drive.right")[0], "D") << "nothing taken before the answer";
    Click(std::string("Question/Box/") + c.answer);
    EXPECT_EQ(Names("drive.right"), c.right) << c.answer;
    EXPECT_EQ(Names("drive.left"), c.left) << c.answer;
    EXPECT_EQ(world.Find(std::string(ControlsScreen::kRootName) + "/Question"), nullptr);
  }
  // Another group may share a binding: no question.
  Click("Page/row_drive.handbrake/btnAdd");
  TapKey(Key::E);  // the excavator's swing
  EXPECT_EQ(Names("drive.handbrake"), (std::vector<std::string>{"Space", "Pad X", "E"}));
}

// Reached and worked by pad alone: the D-pad moves the focus, A presses, B goes back.
TEST_F(ControlsScreenTest, APadAloneRebindsAndLeaves) {
  input::ConnectPad(0);
  Frames(1);
  auto tap = [&](PadButton b) {
    input::SetPadButton(0, b, true);
    Frames(1);
    input::SetPadButton(0, b, false);
    Frames(1);
  };
  tap(PadButton::A);  // nothing focused: the default, the first row's Set
  tap(PadButton::LeftStick);
  EXPECT_EQ(Names("drive.forward"), (std::vector<std::string>{"W", "UpArrow", "Pad LeftStick"}));
  tap(PadButton::DPadDown);  // shows the focus on the default
  tap(PadButton::DPadDown);
  tap(PadButton::A);  // the second row's Set
  tap(PadButton::RightStick);
  EXPECT_EQ(Names("drive.back"), (std::vector<std::string>{"S", "DownArrow", "Pad RightStick"}));
  tap(PadButton::B);
  Frames(1);
  EXPECT_FALSE(screen->IsOpen());
}

}  // namespace
}  // namespace bw::game
