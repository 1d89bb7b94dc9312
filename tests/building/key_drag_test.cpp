// Drag tasks by keys alone: the frame moves over the items, Return picks one up, the arrows take
// it to the nearest place that way, Return drops it and Escape puts it back. The keys make the
// mouse's own pointer drag, so what a drop does and counts is the mouse's.
#include <gtest/gtest.h>

#include "building/Cement.h"
#include "building/Draggable.h"
#include "building/DropZone.h"
#include "flow/ProgressBar.h"
#include "platform/input/actions.h"
#include "platform/input/drag_assist.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/ui/ui.h"
#include "support/level_frame.h"
#include "wall_rig.h"

namespace bw::game {
namespace {

using input::Key;

// Presses and releases a key, with frames for the press to reach the scripts.
template <class Fixture>
void Tap(Fixture& f, Key key, int frames = 2) {
  input::PressKey(key);
  f.Step(1);
  input::ReleaseKey(key);
  f.Step(frames);
}

// A placing panel: two pictures on the left, three slots on the right (one above the other two).
class KeyDragTest : public test::LevelFrameTest {
 public:
  void Step(int n) { Frames(n); }

 protected:
  void SetUp() override {
    Prefs()._level = 7;
    world.Service<input::InputService>();
    world.Service<ui::UiSystem>().SetScreenSize(1280, 720);
    input::ConnectUi(world, {1280, 720});
    Object& root = BuildFrame();
    bar = &root.AddComponent<ProgressBar>();
    Object& canvas = world.CreateObject("Canvas", &root);
    canvas.AddComponent<ui::Canvas>();
    panel = Element("panel", &canvas, {200.0f, 0.0f}, {1000.0f, 600.0f});
    sofa = Picture("Sofa", {-300.0f, 0.0f});
    lamp = Picture("Lamp", {-300.0f, -200.0f});
    high = Zone("HighZone", {250.0f, 200.0f}, lamp);
    sofaZone = Zone("SofaZone", {250.0f, 0.0f}, sofa);
    lampZone = Zone("LampZone", {250.0f, -200.0f}, lamp);
    Frames(2);
  }
  Object* Element(const char* name, Object* parent, glm::vec2 at, glm::vec2 size) {
    Object& o = world.CreateObject(name, parent);
    auto& rect = o.AddComponent<ui::RectLayout>();
    rect.anchoredPosition = at;
    rect.sizeDelta = size;
    o.AddComponent<ui::Image>();
    return &o;
  }
  Object* Picture(const char* name, glm::vec2 at) {
    Object* o = Element(name, panel, at, {100.0f, 100.0f});
    o->AddComponent<Draggable>().Sprite.push_back(o);
    return o;
  }
  DropZone* Zone(const char* name, glm::vec2 at, Object* item) {
    Object* o = Element(name, panel, at, {120.0f, 120.0f});
    auto& zone = o->AddComponent<DropZone>();
    zone.dragObj = item;
    zone.activeObject = &world.CreateObject(std::string(name) + "Fitting");
    zone.activeObject->SetActive(false);
    return &zone;
  }
  input::DragAssist& drags() { return world.Service<input::DragAssist>(); }
  ui::UiSystem& ui() { return world.Service<ui::UiSystem>(); }
  glm::vec2 Anchored(Object& o) { return o.GetComponent<ui::RectLayout>()->AnchoredPosition(); }
  /// Return until the frame is on `item`, moving it down (the pictures are in one column).
  void FrameOn(Object* item) {
    Tap(*this, Key::Return);
    for (int i = 0; i < 3 && drags().Focused() != item; ++i) Tap(*this, Key::DownArrow);
    ASSERT_EQ(drags().Focused(), item);
  }

  ProgressBar* bar = nullptr;
  Object *panel = nullptr, *sofa = nullptr, *lamp = nullptr;
  DropZone *high = nullptr, *sofaZone = nullptr, *lampZone = nullptr;
};

// The same drag by the keys and by the pad (its A and D-pad, or its left stick).
class KeyOrPadDragTest : public KeyDragTest, public ::testing::WithParamInterface<int> {
 protected:
  enum Control { kPick, kUp, kDown, kRight };
  void Press(Control c, int frames = 2) {
    static constexpr Key kKeys[] = {Key::Return, Key::UpArrow, Key::DownArrow, Key::RightArrow};
    static constexpr input::PadButton kButtons[] = {input::PadButton::A, input::PadButton::DPadUp,
                                                    input::PadButton::DPadDown, input::PadButton::DPadRight};
    if (GetParam() == 0) return Tap(*this, kKeys[c], frames);
    input::ConnectPad(0);
    if (GetParam() == 2 && c != kPick) {
      // The stick pushed all the way, then let go.
      const bool x = c == kRight;
      input::SetPadAxis(0, x ? input::PadAxis::LeftX : input::PadAxis::LeftY, c == kDown ? -1.0f : 1.0f);
      Frames(1);
      input::SetPadAxis(0, x ? input::PadAxis::LeftX : input::PadAxis::LeftY, 0.0f);
    } else {
      input::SetPadButton(0, kButtons[c], true);
      Frames(1);
      input::SetPadButton(0, kButtons[c], false);
    }
    Frames(frames);
  }
};
INSTANTIATE_TEST_SUITE_P(KeysPadStick, KeyOrPadDragTest, ::testing::Values(0, 1, 2));

TEST_P(KeyOrPadDragTest, PickMoveAndDropCountsExactlyAsAMouseDrop) {
  Press(kPick);  // the first press shows the frame
  ASSERT_TRUE(drags().CursorShown());
  ASSERT_EQ(drags().Focused(), sofa);
  Press(kDown);
  EXPECT_EQ(drags().Focused(), lamp);
  Press(kUp);
  ASSERT_EQ(drags().Focused(), sofa);

  Press(kPick);
  ASSERT_EQ(drags().Held(), sofa);
  Press(kRight, input::DragAssist::kGlideFrames + 2);
  EXPECT_EQ(drags().Target(), &sofaZone->GetObject());  // the nearest to the right, level with it
  Press(kPick);
  EXPECT_EQ(drags().Held(), nullptr);
  EXPECT_FALSE(sofa->activeSelf());
  EXPECT_TRUE(sofaZone->activeObject->activeSelf());
  EXPECT_FALSE(sofaZone->GetObject().activeSelf());
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_TRUE(logs.Contains("DropZone: placed 'Sofa'"));
  // The frame goes on to what is left.
  EXPECT_EQ(drags().Focused(), lamp);
}

TEST_F(KeyDragTest, EachDirectionTakesTheItemToTheNearestPlaceThatWay) {
  FrameOn(lamp);
  Tap(*this, Key::Return);
  ASSERT_EQ(drags().Held(), lamp);
  // From home the one key of any direction reaches the nearest place, then each arrow goes on
  // to the nearest that way and stays where nothing lies that way.
  struct Case {
    Key key;
    DropZone* expected;
  };
  const Case cases[] = {{Key::LeftArrow, lampZone}, {Key::UpArrow, sofaZone}, {Key::UpArrow, high},
                        {Key::UpArrow, high},       {Key::RightArrow, high},  {Key::DownArrow, sofaZone},
                        {Key::DownArrow, lampZone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(input::KeyName(c.key)) + " to " + c.expected->GetObject().name());
    Tap(*this, c.key, input::DragAssist::kGlideFrames + 2);
    EXPECT_EQ(drags().Target(), &c.expected->GetObject());
    const glm::vec4 r = ui().ScreenRect(*lamp);  // the picture follows the pointer there
    const glm::vec4 z = ui().ScreenRect(c.expected->GetObject());
    EXPECT_NEAR(r.x + r.z / 2, z.x + z.z / 2, 1.0f);
    EXPECT_NEAR(r.y + r.w / 2, z.y + z.w / 2, 1.0f);
  }
  Tap(*this, Key::Return);
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_FALSE(lamp->activeSelf());
}

TEST_F(KeyDragTest, EscapePutsTheItemBackAndAWrongPlaceSendsItHomeAsAMouseMissDoes) {
  const glm::vec2 home = Anchored(*sofa);
  FrameOn(sofa);
  for (Key end : {Key::Escape, Key::Return}) {
    SCOPED_TRACE(input::KeyName(end));
    Tap(*this, Key::Return);
    ASSERT_EQ(drags().Held(), sofa);
    Tap(*this, Key::UpArrow, input::DragAssist::kGlideFrames + 2);  // the lamp's high zone
    ASSERT_EQ(drags().Target(), &high->GetObject());
    Tap(*this, end);
    EXPECT_EQ(drags().Held(), nullptr);
    RunFor(Draggable::kHomeSec + 0.1);
    EXPECT_EQ(Anchored(*sofa), home);
    EXPECT_TRUE(sofa->activeSelf());
    EXPECT_TRUE(high->GetObject().activeSelf());
    EXPECT_EQ(bar->currCount, 0);
    EXPECT_EQ(drags().Focused(), sofa);  // ready to be picked again
  }
  EXPECT_EQ(high->fieldname, "Sofa");  // the miss reached the zone as a mouse miss does
}

TEST_F(KeyDragTest, WithNoTaskOnTheKeysAreTheUisAndNothingIsDragged) {
  Object& button = *Element("Go", panel, {0.0f, -250.0f}, {100.0f, 50.0f});
  int clicks = 0;
  button.AddComponent<ui::Button>().AddListener([&clicks] { ++clicks; });
  for (Object* o : {sofa, lamp}) o->SetActive(false);  // every item placed
  Frames(1);
  EXPECT_FALSE(drags().TaskOn());
  Tap(*this, Key::Return);  // the task's one button, as without any drag script
  Tap(*this, Key::RightArrow);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(drags().CursorShown());
  EXPECT_EQ(drags().Held(), nullptr);
  EXPECT_FALSE(ui().IsPressed(input::DragAssist::kUiPointer));

  // A panel that waits for the player has the keys even while items are offered.
  sofa->SetActive(true);
  auto& ok = Element("OK", panel, {0.0f, 250.0f}, {100.0f, 50.0f})->AddComponent<ui::Button>();
  ok.isDefault = true;
  ok.AddListener([&clicks] { clicks += 10; });
  Frames(1);
  ASSERT_TRUE(drags().TaskOn());
  Tap(*this, Key::Return);
  EXPECT_EQ(clicks, 11);
  EXPECT_FALSE(drags().CursorShown());
}

// The wall's pieces: the keys' drag is the mouse's pointer 0 through the picking ray.
class KeyWallTest : public test::WallRig {
 public:
  void Step(int n) { Frames(n); }
};

TEST_F(KeyWallTest, APieceTakenToTheOpenCourseIsLaidAndCountedOnce) {
  Object& lump = Piece<Cement>("Cement", {-2.0f, 0.0f, 0.0f});
  Piece<Cement>("Spare", {-2.0f, -1.0f, 0.0f});
  Course("BricksLine", {2.0f, 1.0f, 0.0f}, 2, false);  // closed, and for bricks
  Object& course = Course("CementLine", {2.0f, 0.0f, 0.0f}, 2, true);
  Frames(2);
  auto& drags = world.Service<input::DragAssist>();
  Tap(*this, Key::Return);
  ASSERT_EQ(drags.Focused(), &lump);  // the first offered
  Tap(*this, Key::Return);
  ASSERT_EQ(drags.Held(), &lump);
  Tap(*this, Key::UpArrow, input::DragAssist::kGlideFrames + 4);  // only the open course takes it
  EXPECT_EQ(drags.Held(), nullptr);                               // laid on the way: the drag ended with it
  EXPECT_FALSE(lump.CompareTag("PickAble"));
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(bar->currCount, 1);
  RunFor(0.4);
  EXPECT_NEAR(glm::distance(lump.position(), course.GetChild(0)->position()), 0.0f, 1e-3f);
  EXPECT_EQ(drags.Focused()->name(), "Spare");
  EXPECT_FALSE(input::GetMouseButton(0));
}

}  // namespace
}  // namespace bw::game
