// Virtual axes, key and button edges across frames and fixed steps, the action table, pads and
// touch phases.
#include "platform/input/input.h"

#include "platform/input/actions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/world_fixture.h"

namespace bw::input {
namespace {

// Records, per frame, what GetKeyDown(Space) read in every fixed step and in Update.
class KeyProbe : public Component {
  BW_CLASS(KeyProbe)
 public:
  std::vector<std::string>* trace = nullptr;
  void FixedUpdate() override { Note("fixed"); }
  void Update() override { Note("update"); }
  void Note(const char* where) {
    if (GetKeyDown(Key::Space) || GetKeyUp(Key::Space))
      trace->push_back(std::string(where) + (GetKeyDown(Key::Space) ? ":down@" : ":up@") +
                       std::to_string(GetWorld().frameCount()) + (GetKey(Key::Space) ? " held" : ""));
  }
};
void KeyProbe::Describe(reflect::ClassBuilder<KeyProbe>&) {}

class InputTest : public test::WorldTest {
 protected:
  InputTest() { world.Service<InputService>(); }  // resets the process-wide state
};

TEST_F(InputTest, AxesClampAndUnwrittenAxesReadZero) {
  EXPECT_EQ(GetAxis("Nobody"), 0.0f);
  const struct {
    float written, read;
  } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-7.0f, -1.0f}, {std::nanf(""), 0.0f}, {-1.0f, -1.0f}};
  for (auto c : cases) {
    SetAxis("Vertical", c.written);
    EXPECT_EQ(GetAxis("Vertical"), c.read) << c.written;  // at once, no frame needed
  }
}

TEST_F(InputTest, KeyDownHoldsForTheWholeFrameIncludingItsFixedSteps) {
  world.CreateObject("P").AddComponent<KeyProbe>().trace = &trace;
  Frames(3);  // frames 0-2; frame 2 has a fixed step
  PressKey(Key::Space);
  Frames(1);  // frame 3: down, seen by its fixed step and its update
  Frames(1);  // frame 4: held, no edge
  ReleaseKey(Key::Space);
  Frames(1);  // frame 5: up
  EXPECT_EQ(trace, (std::vector<std::string>{"fixed:down@3 held", "update:down@3 held", "fixed:up@5",
                                             "update:up@5"}));
}

TEST_F(InputTest, TapBetweenFramesIsDownInOneFrameAndUpInTheNext) {
  world.CreateObject("P").AddComponent<KeyProbe>().trace = &trace;
  Frames(2);
  PressKey(Key::Space);
  PressKey(Key::Space);  // a repeat adds nothing
  ReleaseKey(Key::Space);
  Frames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"fixed:down@2 held", "update:down@2 held", "fixed:up@3",
                                             "update:up@3"}));
  EXPECT_FALSE(GetKey(Key::Space));
}

TEST_F(InputTest, KeyboardMappingDrivesAxesAndHandsThemBackOnRelease) {
  struct Step {
    std::vector<Key> press, release;
    float vertical, horizontal;
  };
  const Step steps[] = {
      {{Key::W}, {}, 1, 0},
      {{Key::DownArrow}, {}, 0, 0},  // both directions: rest
      {{Key::A}, {Key::W}, -1, -1},
      {{}, {Key::DownArrow, Key::A}, 0, 0},  // last key up: set to 0 once
  };
  Frames(1);
  int frame = 0;
  for (const Step& s : steps) {
    for (Key k : s.press) PressKey(k);
    for (Key k : s.release) ReleaseKey(k);
    Frames(1);
    EXPECT_EQ(GetAxis("Vertical"), s.vertical) << "step " << frame;
    EXPECT_EQ(GetAxis("Horizontal"), s.horizontal) << "step " << frame;
    ++frame;
  }
  SetAxis("Vertical", 0.5f);  // a stick or an input file owns the axis while no key is held
  Frames(2);
  EXPECT_EQ(GetAxis("Vertical"), 0.5f);
}

// The game adds its own rows: a taken id, or a default binding another row of the same group has,
// is refused, so no key drives two actions of one machine; another group may share it.
TEST_F(InputTest, AddedActionsRefuseATakenIdOrABindingOfTheirGroup) {
  const size_t before = Actions().size();
  EXPECT_FALSE(AddAction({"drive.forward", "test", "x", "TestAxis", 1, "", "", {Binding::OfKey(Key::F5)}}));
  EXPECT_FALSE(AddAction({"test.a", "drive", "x", "TestAxis", 1, "", "", {Binding::OfKey(Key::W)}}));
  EXPECT_FALSE(AddAction(
      {"test.b", "drive", "x", "TestAxis", 1, "", "", {Binding::OfPadAxis(PadAxis::LeftX, false)}}));
  EXPECT_FALSE(
      AddAction({"test.c", "test", "x", "TestAxis", 0, "", "", {Binding::OfKey(Key::F5)}}));  // no sign
  EXPECT_EQ(Actions().size(), before);
  EXPECT_EQ(logs.Count("cannot be added"), 4);
  EXPECT_EQ(Actions()[0]->id, "drive.forward");
}

TEST_F(InputTest, KeyNamesRoundTripAndConfigureFields) {
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    const Key k = static_cast<Key>(i);
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  EXPECT_EQ(KeyFromName("space"), std::nullopt);  // names are case-sensitive
  struct NoResolver : reflect::Resolver {
    Object* ResolveObject(std::string_view, std::string&) const override { return nullptr; }
    Identity* ResolveAsset(std::string_view, std::string_view, std::string&) const override {
      return nullptr;
    }
  } resolver;
  Key k = Key::None;
  EXPECT_EQ(reflect::FieldTraits<Key>::Assign(k, reflect::Value{std::string("Alpha7")}, resolver),
            std::nullopt);
  EXPECT_EQ(k, Key::Alpha7);
  EXPECT_EQ(reflect::FieldTraits<Key>::Assign(k, reflect::Value{std::string("Alpha77")}, resolver),
            "unknown key \"Alpha77\"");
}

TEST_F(InputTest, TouchPhasesOneChangePerFrame) {
  // Pointer events queued before each frame, and the phase of pointer 1 seen in that frame.
  struct Frame {
    std::vector<std::pair<char, glm::vec2>> events;  // d down, m move, u up, c cancel
    int count;
    TouchPhase phase;
    glm::vec2 position;
  };
  const Frame frames[] = {
      {{{'d', {10, 20}}, {'m', {15, 20}}}, 1, TouchPhase::Began, {10, 20}},  // the move waits a frame
      {{}, 1, TouchPhase::Moved, {15, 20}},
      {{}, 1, TouchPhase::Stationary, {15, 20}},
      {{{'m', {16, 20}}, {'m', {30, 40}}, {'u', {31, 40}}}, 1, TouchPhase::Ended, {31, 40}},
      {{{'d', {5, 5}}, {'u', {6, 6}}}, 1, TouchPhase::Began, {5, 5}},  // a tap within one gap
      {{}, 1, TouchPhase::Ended, {6, 6}},
      {{}, 0, TouchPhase::Ended, {}},                              // gone
      {{{'m', {1, 1}}, {'u', {1, 1}}}, 0, TouchPhase::Ended, {}},  // no touch to move or lift
      {{{'d', {7, 7}}}, 1, TouchPhase::Began, {7, 7}},
      {{{'c', {}}}, 1, TouchPhase::Cancelled, {7, 7}},
  };
  Frames(1);
  int i = 0;
  for (const Frame& f : frames) {
    for (auto [kind, px] : f.events) {
      if (kind == 'd') PointerDown(1, px);
      if (kind == 'm') PointerMove(1, px);
      if (kind == 'u') PointerUp(1, px);
      if (kind == 'c') PointerCancel(1);
    }
    Frames(1);
    ASSERT_EQ(TouchCount(), f.count) << "frame " << i;
    if (f.count) {
      EXPECT_EQ(GetTouch(0).phase, f.phase) << "frame " << i;
      EXPECT_EQ(GetTouch(0).position, f.position) << "frame " << i;
      EXPECT_EQ(GetTouch(0).fingerId, 1);
    }
    ++i;
  }
  EXPECT_FALSE(GetMouseButton(0));  // only pointer 0 drives the mouse
  EXPECT_EQ(GetTouch(3).phase, TouchPhase::Cancelled);
  EXPECT_TRUE(logs.Contains("GetTouch: index 3 out of range (1 touches)"));
}

TEST_F(InputTest, PointerZeroDrivesTheMouse) {
  Frames(1);
  PointerDown(0, {100, 50});
  Frames(1);
  EXPECT_TRUE(GetMouseButtonDown(0));
  EXPECT_EQ(MousePosition(), glm::vec2(100, 50));
  PointerMove(0, {120, 60});
  Frames(1);
  EXPECT_TRUE(GetMouseButton(0));
  EXPECT_FALSE(GetMouseButtonDown(0));
  EXPECT_EQ(MousePosition(), glm::vec2(120, 60));
  PointerUp(0, {121, 61});
  Frames(1);
  EXPECT_TRUE(GetMouseButtonUp(0));
  EXPECT_FALSE(GetMouseButton(0));
  EXPECT_FALSE(GetMouseButton(7));  // no such button
}

// The dead zone is radial and rescaled: inside it a stick reads 0, past it the rest of the throw
// spreads over 0 to 1 in the stick's own direction (a diagonal is not cut off square).
TEST(PadDeadZone, RadialAndRescaled) {
  struct Case {
    glm::vec2 raw;
    float deadZone;
    glm::vec2 expect;
  };
  const float d = 0.6553922f / std::sqrt(2.0f);  // (|(0.5, 0.5)| - 0.15) / 0.85, each way
  const Case cases[] = {
      {{0.10f, 0.0f}, 0.15f, {0, 0}},
      {{0.15f, 0.0f}, 0.15f, {0, 0}},
      {{0.575f, 0.0f}, 0.15f, {0.5f, 0}},
      {{0.0f, -1.0f}, 0.15f, {0, -1}},
      {{0.5f, 0.5f}, 0.15f, {d, d}},
      {{1.0f, 1.0f}, 0.15f, {0.70710677f, 0.70710677f}},
      {{0.12f, 0.12f}, 0.15f, {0.0164f, 0.0164f}},  // each axis inside, together outside
      {{0.3f, -0.4f}, 0.0f, {0.3f, -0.4f}},
      {{0.3f, 0.0f}, 0.5f, {0, 0}},
  };
  for (const Case& c : cases) {
    const glm::vec2 out = StickAfterDeadZone(c.raw, c.deadZone);
    EXPECT_NEAR(out.x, c.expect.x, 1e-3f) << c.raw.x << "," << c.raw.y << " dz " << c.deadZone;
    EXPECT_NEAR(out.y, c.expect.y, 1e-3f) << c.raw.x << "," << c.raw.y << " dz " << c.deadZone;
  }
  const std::pair<float, float> triggers[] = {
      {0.1f, 0}, {0.15f, 0}, {0.575f, 0.5f}, {1.0f, 1.0f}, {std::nanf(""), 0}};
  for (auto [raw, expect] : triggers) EXPECT_NEAR(TriggerAfterDeadZone(raw, 0.15f), expect, 1e-5f) << raw;
}

// The player's stick sensitivity and inversion, after the dead zone; triggers keep their value.
TEST_F(InputTest, StickResponseScalesAndMirrorsTheSticksOnly) {
  const struct {
    StickResponse r;
    glm::vec2 in, out;
  } cases[] = {
      {{1.0f, false, false}, {0.4f, -0.2f}, {0.4f, -0.2f}},
      {{2.0f, false, false}, {0.4f, -0.7f}, {0.8f, -1.0f}},  // clamped to the full throw
      {{0.5f, false, false}, {1.0f, 0.5f}, {0.5f, 0.25f}},
      {{1.0f, true, false}, {0.4f, -0.2f}, {-0.4f, -0.2f}},
      {{1.0f, false, true}, {0.4f, -0.2f}, {0.4f, 0.2f}},
      {{1.5f, true, true}, {0.4f, -0.2f}, {-0.6f, 0.3f}},
  };
  for (const auto& c : cases) {
    const glm::vec2 v = ApplyStickResponse(c.in, c.r);
    EXPECT_NEAR(v.x, c.out.x, 1e-5f) << c.r.sensitivity << " " << c.r.invertX << c.r.invertY;
    EXPECT_NEAR(v.y, c.out.y, 1e-5f) << c.r.sensitivity << " " << c.r.invertX << c.r.invertY;
  }
  SetStickResponse({9.0f, false, false});
  EXPECT_EQ(GetStickResponse().sensitivity, 2.0f) << "clamped to 0.25 .. 2";
  // Through the latch: the left stick mirrored, the trigger as it was.
  SetDeadZone(0.0f);
  SetStickResponse({1.0f, true, false});
  ConnectPad(0);
  SetPadAxis(0, PadAxis::LeftX, 0.5f);
  SetPadAxis(0, PadAxis::RightTrigger, 0.5f);
  Frames(1);
  EXPECT_NEAR(GetPadAxis(PadAxis::LeftX), -0.5f, 1e-5f);
  EXPECT_NEAR(GetPadAxis(PadAxis::RightTrigger), 0.5f, 1e-5f);
  SetStickResponse({});
  SetDeadZone(kDefaultDeadZone);
  DisconnectPad(0);
}

// Sticks and triggers drive the machines' axes through the action table with the dead zone;
// several pads may be connected, the first one still there drives, and losing it is seen for
// one frame.
TEST_F(InputTest, TheFirstConnectedPadDrivesAndHotPlugHandsOver) {
  ConnectPad(7);
  ConnectPad(3);
  SetPadAxis(3, PadAxis::LeftX, -1.0f);  // the second pad: not read
  SetPadAxis(7, PadAxis::RightTrigger, 0.575f);
  Frames(1);
  EXPECT_EQ(DrivingPad(), 7);
  EXPECT_NEAR(GetAxis("Vertical"), 0.5f, 1e-5f);  // throttle on the trigger, after the dead zone
  EXPECT_EQ(GetAxis("Horizontal"), 0.0f);
  SetPadAxis(7, PadAxis::RightTrigger, 0.1f);  // inside the dead zone: back to rest once
  Frames(1);
  EXPECT_EQ(GetAxis("Vertical"), 0.0f);
  SetAxis("Vertical", 0.3f);  // then other writers own the axis
  Frames(1);
  EXPECT_EQ(GetAxis("Vertical"), 0.3f);
  SetDeadZone(0.05f);
  Frames(1);
  EXPECT_NEAR(GetAxis("Vertical"), 0.0526f, 1e-3f);  // a smaller dead zone lets the same push through
  SetDeadZone(kDefaultDeadZone);
  EXPECT_FALSE(DrivingPadLost());
  DisconnectPad(7);
  Frames(1);
  EXPECT_TRUE(DrivingPadLost());
  EXPECT_EQ(DrivingPad(), 3);
  EXPECT_EQ(GetAxis("Horizontal"), -1.0f);  // the second pad's stick, held all along
  Frames(1);
  EXPECT_FALSE(DrivingPadLost());
  DisconnectPad(3);
  Frames(1);
  EXPECT_TRUE(DrivingPadLost());
  EXPECT_FALSE(DrivingPad());
  EXPECT_EQ(GetAxis("Horizontal"), 0.0f);
  SetPadButton(3, PadButton::A, true);  // a pad that is gone: nothing
  Frames(1);
  EXPECT_FALSE(GetPadButton(PadButton::A));
}

// A capture takes the next press for the Controls screen and keeps it from the game; Escape and
// the pad's Start cancel.
TEST_F(InputTest, ACaptureTakesTheNextPressAndKeepsItFromTheGame) {
  ConnectPad(0);
  struct Case {
    std::function<void()> press;
    CaptureState state;
    std::string binding;
  };
  const Case cases[] = {
      {[] { PressKey(Key::W); }, CaptureState::Captured, "W"},
      {[] { SetPadButton(0, PadButton::Y, true); }, CaptureState::Captured, "Pad Y"},
      {[] { SetPadAxis(0, PadAxis::LeftY, -0.8f); }, CaptureState::Captured, "Pad LeftY-"},
      {[] { SetPadAxis(0, PadAxis::LeftTrigger, 0.9f); }, CaptureState::Captured, "Pad LeftTrigger+"},
      {[] { PressKey(Key::Escape); }, CaptureState::Cancelled, ""},
      {[] { SetPadButton(0, PadButton::Start, true); }, CaptureState::Cancelled, ""},
  };
  for (const Case& c : cases) {
    Frames(1);
    BeginCapture();
    Frames(1);
    EXPECT_EQ(Capture(), CaptureState::Waiting);
    c.press();
    Frames(1);
    EXPECT_EQ(Capture(), c.state) << c.binding;
    EXPECT_EQ(CapturedBinding() ? BindingName(*CapturedBinding()) : "", c.binding);
    EXPECT_FALSE(GetKey(Key::W));  // the game never sees the captured press
    EXPECT_EQ(GetAxis("Vertical"), 0.0f);
    EndCapture();
    for (Key k : {Key::W, Key::Escape}) ReleaseKey(k);
    for (PadButton b : {PadButton::Y, PadButton::Start}) SetPadButton(0, b, false);
    for (PadAxis a : {PadAxis::LeftY, PadAxis::LeftTrigger}) SetPadAxis(0, a, 0);
  }
}

}  // namespace
}  // namespace bw::input
