// The on-screen pad buttons that feed the machine axes.
#include "machines/AxisButton.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

// Two on-screen pads share one axis, the right one giving +1 and the left one -1, and the tests
// press them through the UI's pointer events or a key. Each test acts, runs a frame or more, and
// then reads the axis or the buttons' state. The pads sit under one panel with a canvas group, so
// a test can hide or fade both together.
class Pad : public test::WorldTest {
 protected:
  Pad() {
    world.Service<input::InputService>();
    ui = &world.Service<ui::UiSystem>();
    ui->SetScreenSize(1280, 720);
    Object& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    panel = &world.CreateObject("Pad", &canvas);
    group = &panel->AddComponent<ui::CanvasGroup>();
    right = &Make("Right", {300, 200}, +1);
    left = &Make("Left", {100, 200}, -1);
    Frames(1);
  }
  AxisButton& Make(const char* name, glm::vec2 at, float value) {
    Object& b = world.CreateObject(name, panel);
    auto& l = b.AddComponent<ui::RectLayout>();
    l.anchorMin = l.anchorMax = {0, 0};
    l.anchoredPosition = at;
    l.sizeDelta = {100, 100};
    b.AddComponent<ui::Image>();
    auto& a = b.AddComponent<AxisButton>();
    a.axis = "SCranRotateHor";
    a.value = value;
    return a;
  }
  glm::vec2 Centre(AxisButton& b) {
    const glm::vec4 r = ui->ScreenRect(b.GetObject());
    // The rectangle holds a corner in x and y and the size in z and w, so half the size leads to
    // the middle.
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
  float Axis() { return input::GetAxis("SCranRotateHor"); }
  ui::UiSystem* ui;
  Object* panel;
  ui::CanvasGroup* group;
  AxisButton *right, *left;
};

TEST_F(Pad, HeldGivesItsValueAndEveryWayOfLettingGoGivesZero) {
  struct Case {
    const char* name;
    // `restore` undoes what `let` changed, so the next case can press the same button again.
    std::function<void()> let, restore;
  };
  const Case cases[] = {
      {"pointerUp", [&] { ui->PointerUp(1, Centre(*right)); }, [] {}},
      {"slidOff",
       [&] {
         // The pointer stays down here, far from both pads; `restore` lifts it.
         ui->PointerMove(1, {900, 600});
       },
       [&] {
         ui->PointerUp(1, {900, 600});
       }},
      {"hidden", [&] { right->GetObject().SetActive(false); }, [&] { right->GetObject().SetActive(true); }},
      {"fadedOut", [&] { group->alpha = 0; }, [&] { group->alpha = 1; }},
  };
  for (const Case& c : cases) {
    ui->PointerDown(1, Centre(*right));
    Frames(1);
    EXPECT_EQ(Axis(), 1.0f) << c.name;
    c.let();
    Frames(2);
    EXPECT_EQ(Axis(), 0.0f) << c.name;
    EXPECT_FALSE(right->held()) << c.name;
    c.restore();
    // The hidden and faded cases never lift pointer 1 themselves, and it must be up before the
    // next case presses.
    ui->PointerUp(1, {0, 0});
    Frames(1);
  }
}

TEST_F(Pad, LettingGoOfOneSideLeavesTheOtherSidesValue) {
  ui->PointerDown(1, Centre(*right));
  Frames(1);
  ui->PointerDown(2, Centre(*left));
  Frames(1);
  EXPECT_EQ(Axis(), -1.0f) << "the last pressed wins";
  // Pointer 1 lets go while pointer 2 still holds the left pad, so this release must not write 0
  // over the -1.
  ui->PointerUp(1, Centre(*right));
  Frames(1);
  EXPECT_EQ(Axis(), -1.0f) << "the right button no longer owns the axis";
  ui->PointerUp(2, Centre(*left));
  Frames(1);
  EXPECT_EQ(Axis(), 0.0f);
}

// A key holding the pad's axis lights the pad that way as a finger would, and only that one.
TEST_F(Pad, AKeyHoldingTheAxisLightsThePadOfItsDirection) {
  // The lit colour is worked out from this one, and release must bring exactly this one back.
  const glm::vec4 rest{0.2f, 0.3f, 0.8f, 1.0f};
  right->GetObject().GetComponent<ui::Image>()->color = rest;
  left->GetObject().GetComponent<ui::Image>()->color = rest;
  input::PressKey(input::Key::L);  // the crane's slew right
  Frames(2);
  EXPECT_TRUE(right->lit());
  EXPECT_FALSE(left->lit());
  EXPECT_EQ(right->GetObject().GetComponent<ui::Image>()->color, ui::PressedColor(rest));
  input::ReleaseKey(input::Key::L);
  Frames(2);
  EXPECT_FALSE(right->lit());
  EXPECT_EQ(right->GetObject().GetComponent<ui::Image>()->color, rest);
}

// The key help lists the machine whose pads are on screen: a shown pad marks its axis.
TEST_F(Pad, APadOnScreenMarksItsAxisForTheKeyHelp) {
  Frames(2);
  EXPECT_TRUE(input::AxisOnScreen("SCranRotateHor"));
  // No pad here drives this axis, so the mark is shown to be kept per axis.
  EXPECT_FALSE(input::AxisOnScreen("ExcvatorHor"));
  // Hiding the parent hides both pads; the test clears no mark itself, so it must lapse within two
  // frames.
  panel->SetActive(false);
  Frames(2);
  EXPECT_FALSE(input::AxisOnScreen("SCranRotateHor"));
}

}  // namespace
}  // namespace bw::game
