// Virtual axes, key and button edges across frames and fixed steps, the keyboard mapping and
// touch phases.
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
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

// The game adds its own axes: a name or a key already mapped is refused, so no key drives two
// axes (the driving keys cannot be taken over).
TEST_F(InputTest, AddedKeyAxesRefuseATakenNameOrKey) {
  const size_t before = KeyboardMapping().size();
  EXPECT_FALSE(AddKeyAxis({"Vertical", {Key::F5, Key::None}, {Key::F6, Key::None}, ""}));
  EXPECT_FALSE(AddKeyAxis({"TestAxis", {Key::W, Key::None}, {Key::F6, Key::None}, ""}));
  EXPECT_FALSE(AddKeyAxis({"TestAxis", {Key::F5, Key::None}, {Key::LeftArrow, Key::None}, ""}));
  EXPECT_EQ(KeyboardMapping().size(), before);
  EXPECT_EQ(logs.Count("cannot be added"), 3);
  EXPECT_EQ(KeyboardMapping()[0].axis, "Vertical");
  EXPECT_EQ(KeyboardMapping()[1].axis, "Horizontal");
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

}  // namespace
}  // namespace bw::input
