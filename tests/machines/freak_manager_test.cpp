// Machine control input: axis values to joint commands, and a level with one machine only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "crane_rig.h"
#include "excavator_rig.h"
#include "machines/FreakManager.h"
#include "platform/input/actions.h"
#include "platform/input/drag_assist.h"
#include "platform/input/input.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

TEST(AxisCommand, FullOrHalfDeflectionMovesAndTheDeadZoneDoesNot) {
  struct Case {
    float value;
    int expect;
  };
  const Case cases[] = {
      {1.0f, 1},    {0.99f, 1},  {0.9f, 1},   {0.5f, 1},
      {0.4999f, 0}, {0.0f, 0},   {-0.2f, 0},  {-0.4999f, 0},
      {-0.5f, -1},  {-0.9f, -1}, {-1.0f, -1}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FreakManager::AxisCommand(c.value), c.expect) << "axis " << c.value;
}

// Every machine row of the action table has a key of its own (no driving key and no other game
// key: handbrake, Back, the development time-scale digits) and a pad input, and each drives its
// axis in its direction from either.
class MachineActions : public test::WorldTest {};

TEST_F(MachineActions, EveryMachineRowHasItsOwnKeyAndAPadInputThatDriveItsAxis) {
  using input::Binding;
  using input::Key;
  world.Service<input::InputService>();
  input::ConnectPad(0);
  std::vector<Key> used;
  int rows = 0;
  for (const input::Action* a : input::Actions()) {
    // The camera is no machine: its rows are tested with the camera (tests/machines/camera_test.cpp);
    // the drag rows use the UI's keys (tests/building/key_drag_test.cpp).
    if (a->group == "drive" || a->group == input::kUiGroup || a->group == input::kDragGroup ||
        a->group == "camera")
      continue;
    ++rows;
    std::optional<Binding> key, pad;
    for (Binding b : input::BindingsOf(a->id)) (b.IsPad() ? pad : key) = b;
    ASSERT_TRUE(key && pad) << a->id;
    used.push_back(static_cast<Key>(key->code));
    if (a->axis.empty()) continue;  // hold buttons: tested with the UI
    for (Binding b : {*key, *pad}) {
      if (b.kind == Binding::Kind::Key) input::PressKey(static_cast<Key>(b.code));
      if (b.IsPad())
        input::SetPadAxis(0, static_cast<input::PadAxis>(b.code),
                          b.kind == Binding::Kind::PadAxisPlus ? 1.0f : -1.0f);
      Frames(1);
      EXPECT_EQ(input::GetAxis(a->axis), static_cast<float>(a->sign))
          << a->id << " " << input::BindingName(b);
      input::ReleaseKey(static_cast<Key>(key->code));
      input::SetPadAxis(0, static_cast<input::PadAxis>(pad->code), 0.0f);
      Frames(1);
      EXPECT_EQ(input::GetAxis(a->axis), 0.0f) << a->id;
    }
  }
  EXPECT_GE(rows, 16);  // excavator, crane and pump rows are in the table
  for (Key k : used)
    for (Key game : {Key::W, Key::A, Key::S, Key::D, Key::Space, Key::Escape, Key::Alpha7, Key::Alpha8,
                     Key::Alpha9, Key::Alpha0, Key::Return, Key::Tab, Key::F1})
      EXPECT_NE(k, game) << input::KeyName(k);
  std::sort(used.begin(), used.end());
  EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
}

// The default pad layout never puts two motions worked together on one stick: driving steers on
// one stick and throttles on the other, the crane slews on one and runs its trolley on the other,
// and the excavator's four joints sit one pair per stick.
TEST_F(MachineActions, TheDefaultPadLayoutKeepsMotionsWorkedTogetherOnDifferentSticks) {
  using input::PadAxis;
  struct Limit {
    const char* group;
    size_t axesPerStick;
  };
  for (const Limit& l : {Limit{"drive", 1}, Limit{"crane", 1}, Limit{"excavator", 2}}) {
    std::map<int, std::set<std::string_view>> onStick;  // 0 left, 1 right
    for (const input::Action* a : input::Actions()) {
      if (a->group != l.group || a->axis.empty()) continue;
      for (input::Binding b : a->defaults) {
        if (!b.IsPad() || b.kind == input::Binding::Kind::PadButton) continue;
        const auto axis = static_cast<PadAxis>(b.code);
        if (axis == PadAxis::LeftX || axis == PadAxis::LeftY) onStick[0].insert(a->axis);
        if (axis == PadAxis::RightX || axis == PadAxis::RightY) onStick[1].insert(a->axis);
      }
    }
    for (const auto& [stick, axes] : onStick)
      EXPECT_LE(axes.size(), l.axesPerStick) << l.group << " stick " << stick;
    if (l.group != std::string_view("drive")) {
      EXPECT_EQ(onStick.size(), 2u) << l.group;  // driving throttles on the triggers
    }
  }
}

// The excavator is driven and dug at once (level 2 shows both sets of pads): while its joints'
// pads are on screen the left stick swings it and no longer steers, which the shoulder buttons
// then do; without them the left stick steers.
TEST_F(MachineActions, WhileTheExcavatorsPadsShowItsJointsTakeTheStickFromSteering) {
  world.Service<input::InputService>();
  input::ConnectPad(0);
  struct Case {
    bool excavatorShown;
    float swing, steer;
  };
  for (const Case& c : {Case{true, 1, 0}, Case{false, 1, 1}}) {
    input::SetPadAxis(0, input::PadAxis::LeftX, 1.0f);
    for (int i = 0; i < 2; ++i) {
      if (c.excavatorShown) input::NoteAxisOnScreen(FreakManager::kSwingAxis);
      Frames(1);
    }
    EXPECT_EQ(input::GetAxis(FreakManager::kSwingAxis), c.swing) << c.excavatorShown;
    EXPECT_EQ(input::GetAxis("Horizontal"), c.steer) << c.excavatorShown;
    input::SetPadButton(0, input::PadButton::RightShoulder, true);
    if (c.excavatorShown) input::NoteAxisOnScreen(FreakManager::kSwingAxis);
    Frames(1);
    EXPECT_EQ(input::GetAxis("Horizontal"), 1.0f) << "the shoulder button steers";
    input::SetPadButton(0, input::PadButton::RightShoulder, false);
    input::SetPadAxis(0, input::PadAxis::LeftX, 0.0f);
    Frames(3);  // the excavator's pads hidden again
  }
}

class FreakCrane : public test::CraneRig {
 protected:
  FreakCrane() {
    world.Service<input::InputService>();  // a new run: every axis at rest
    freak = &world.CreateObject("FreakManager").AddComponent<FreakManager>();
  }
  FreakManager* freak;
};

TEST_F(FreakCrane, ACraneAloneIsDrivenAndReleasingTheStickStopsItNextFrame) {
  freak->Crane = crane;  // no excavator in this level
  Begin();
  input::SetAxis("SCranRotateHor", 0.9f);
  input::SetAxis("SCranRotateVer", -1.0f);
  Steps(1);
  EXPECT_EQ(crane->StateRotatPart, 1);
  EXPECT_EQ(crane->StateScroll, -1);
  Steps(2);  // the commands written by a frame are seen by the next frame's physics step
  EXPECT_NEAR(SlewDeg(), 0.8f, 1e-4f);
  EXPECT_NEAR(TrolleyZ(), 19.8f, 1e-4f);
  input::SetAxis("SCranRotateHor", 0.0f);
  input::SetAxis("SCranRotateVer", -0.3f);
  Steps(1);
  EXPECT_EQ(crane->StateRotatPart, 0);
  EXPECT_EQ(crane->StateScroll, 0);
  EXPECT_FALSE(logs.Contains("neither"));
}

TEST_F(FreakCrane, NoMachineLinkedIsSaidOnceAndHarmless) {
  Begin();
  input::SetAxis("SCranRotateHor", 1.0f);
  Steps(3);
  EXPECT_EQ(logs.Count("neither excavator nor Crane is set"), 1);
  EXPECT_EQ(crane->StateRotatPart, 0);
}

TEST_F(FreakCrane, ADestroyedCraneIsSkipped) {
  freak->Crane = crane;
  Begin();
  world.Destroy(&crane->GetObject());
  input::SetAxis("SCranRotateHor", 1.0f);
  Steps(3);
  EXPECT_EQ(freak->Crane.Get(), nullptr);
  EXPECT_FALSE(logs.Contains("NullReference"));
}

class FreakExcavator : public test::ExcavatorRig {
 protected:
  FreakExcavator() {
    world.Service<input::InputService>();
    freak = &world.CreateObject("FreakManager").AddComponent<FreakManager>();
    freak->excavator = excavator;  // no crane in this level
  }
  FreakManager* freak;
};

TEST_F(FreakExcavator, AnExcavatorAloneGetsItsFourAxesAndTurnsItsJoints) {
  struct Case {
    const char* axis;
    int ExcavatorControl::*field;
    int part;  // body, boom, arm, bucket
    int eulerAxis;
    float stepDeg;
  };
  const Case cases[] = {
      {"ExcvatorHor", &ExcavatorControl::StateBody, 0, 1, 0.8f},
      {"ExcvatorVer", &ExcavatorControl::StateLBow, 1, 2, 0.6f},
      {"ArmHandVer", &ExcavatorControl::StateArm, 2, 2, 0.4f},
      {"ArmHandHor", &ExcavatorControl::StateHand, 3, 2, 2.0f},
  };
  Object* parts[] = {body, boom, arm, bucket};
  Begin();
  for (const Case& c : cases) {
    Object* part = parts[c.part];
    const float before = Signed(part->localEulerAngles()[c.eulerAxis]);
    input::SetAxis(c.axis, -0.9f);
    Frame();  // written by this frame, turned by the next frame's physics step
    EXPECT_EQ(excavator->*c.field, -1) << c.axis;
    Frame();
    EXPECT_NEAR(Signed(part->localEulerAngles()[c.eulerAxis]), before - c.stepDeg, 1e-3f) << c.axis;
    input::SetAxis(c.axis, 0.3f);
    Frame();
    EXPECT_EQ(excavator->*c.field, 0) << c.axis << ": inside the dead zone";
    input::SetAxis(c.axis, 0.0f);
  }
  EXPECT_FALSE(logs.Contains("neither"));
}

TEST_F(FreakExcavator, TheExcavatorAndTheCraneAreServedSeparately) {
  // A crane linked beside the excavator: removing the excavator leaves the crane driven.
  Object& craneObject = world.CreateObject("Crane");
  auto& crane = craneObject.AddComponent<CranController>();
  freak->Crane = &crane;
  Begin();
  world.Destroy(root);
  input::SetAxis("SCranRotateHor", 1.0f);
  input::SetAxis("ExcvatorHor", 1.0f);
  Steps(2);
  EXPECT_EQ(crane.StateRotatPart, 1);
  EXPECT_FALSE(logs.Contains("NullReference"));
}

}  // namespace
}  // namespace bw::game
