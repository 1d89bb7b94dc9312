// Keyboard focus: which buttons take it, where a move goes, what Return and Escape press, and
// that a key the UI acts on never also reaches the game.
#include <map>
#include <string>

#include "platform/input/actions.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"
#include "ui_fixture.h"

namespace bw::ui {
namespace {

using input::Key;
using input::PadButton;

// A hold button for the test: F6 or the pad's Y hold the button named "Hold" while held.
const bool kHoldAdded =
    input::AddAction({"test.hold",
                      "test",
                      "hold",
                      "",
                      0,
                      "",
                      "Hold",
                      {input::Binding::OfKey(Key::F6), input::Binding::OfPad(PadButton::Y)}});

class Focus : public test::WorldTest {
 protected:
  void SetUp() override {
    world.Service<input::InputService>();
    input::ConnectUi(world, {1280, 720});
    canvas = &test::MakeCanvas(world, "Canvas");
    // A 3 x 2 grid of buttons around the screen centre (y grows upwards):
    //   A B C
    //   D E F
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i) Add(names[i], {(i % 3 - 1) * 200.0f, i < 3 ? 100.0f : -100.0f});
  }
  Button& Add(const std::string& name, glm::vec2 centre) {
    Object& o = test::MakeBox(world, name, *canvas, centre, {150, 80});
    auto& b = o.AddComponent<Button>();
    b.AddListener([this, name] { ++clicks[name]; });
    buttons[name] = &b;
    return b;
  }
  std::string FocusedName() {
    Object* f = world.Service<UiSystem>().Focused();
    return f ? f->name() : "";
  }
  void Tap(Key key) {
    input::PressKey(key);
    Frames(1);
    input::ReleaseKey(key);
    Frames(1);
  }
  UiSystem& ui() { return world.Service<UiSystem>(); }

  Object* canvas = nullptr;
  std::map<std::string, Button*> buttons;
  std::map<std::string, int> clicks;
};

TEST_F(Focus, MovesFollowTheReadingOrderAndTheNearestButtonEachWay) {
  buttons["E"]->isDefault = true;
  std::vector<std::string> order;
  for (Button* b : ui().FocusableButtons()) order.push_back(b->GetObject().name());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));

  ASSERT_TRUE(ui().MoveFocus(FocusMove::Right));
  EXPECT_EQ(FocusedName(), "E") << "the first move shows the focus on the default button";
  struct Step {
    FocusMove move;
    const char* to;
  };
  const Step steps[] = {{FocusMove::Up, "B"},
                        {FocusMove::Up, "B"} /* nothing above: stays */,
                        {FocusMove::Left, "A"},
                        {FocusMove::Down, "D"},
                        {FocusMove::Right, "E"},
                        {FocusMove::Right, "F"},
                        {FocusMove::Next, "A"} /* wraps */,
                        {FocusMove::Previous, "F"}};
  for (const Step& s : steps) {
    ui().MoveFocus(s.move);
    EXPECT_EQ(FocusedName(), s.to);
  }
  EXPECT_TRUE(ui().FocusVisible());
}

TEST_F(Focus, OnlyButtonsAClickWouldReachTakeTheFocus) {
  // C lies under a panel drawn above it, F is inactive, the button in its place has nothing to
  // call, and D is not interactable.
  test::MakeBox(world, "Cover", *canvas, {200, 100}, {300, 150});  // made last: drawn on top
  buttons["F"]->GetObject().SetActive(false);
  test::MakeBox(world, "Silent", *canvas, {200, -100}, {150, 80}).AddComponent<Button>();
  buttons["D"]->interactable = false;
  std::vector<std::string> order;
  for (Button* b : ui().FocusableButtons()) order.push_back(b->GetObject().name());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "E"}));
}

TEST_F(Focus, ReturnPressesTheFocusedOrDefaultButtonAndEscapeTheTopmostCancel) {
  buttons["B"]->isDefault = true;
  buttons["D"]->isCancel = true;
  Object& dialog = test::MakeCanvas(world, "Dialog", 5);
  Object& no = test::MakeBox(world, "No", dialog, {0, -250}, {150, 80});
  auto& noButton = no.AddComponent<Button>();
  noButton.isCancel = true;
  noButton.AddListener([this] { ++clicks["No"]; });
  Frames(1);

  Tap(Key::Return);
  EXPECT_EQ(clicks["B"], 1) << "nothing focused: the default";
  Tap(Key::Tab);  // shows the focus on the default
  Tap(Key::Tab);
  EXPECT_EQ(FocusedName(), "C");
  Tap(Key::Return);
  EXPECT_EQ(clicks["C"], 1);
  Tap(Key::Escape);
  EXPECT_EQ(clicks["No"], 1) << "the cancel button of the canvas drawn on top";
  EXPECT_EQ(clicks["D"], 0);
  no.SetActive(false);
  Tap(Key::Escape);
  EXPECT_EQ(clicks["D"], 1);
}

TEST_F(Focus, WithNoDefaultReturnPressesTheOnlyButtonThatIsNotCancel) {
  buttons["D"]->isCancel = true;  // the pause button
  for (const char* name : {"B", "C", "E", "F"}) buttons[name]->GetObject().SetActive(false);
  Frames(1);
  Tap(Key::Return);
  EXPECT_EQ(clicks["A"], 1) << "the task's one button";
  EXPECT_EQ(clicks["D"], 0);
  buttons["E"]->GetObject().SetActive(true);
  Frames(1);
  Tap(Key::Return);
  EXPECT_EQ(clicks["A"] + clicks["E"], 1) << "two buttons: Return does not guess";
}

TEST_F(Focus, KeysTheUiTakesNeverReachTheGame) {
  buttons["E"]->isDefault = true;  // a panel waiting for the player
  Frames(1);
  input::PressKey(Key::UpArrow);
  Frames(1);
  EXPECT_EQ(FocusedName(), "E");
  EXPECT_FALSE(input::GetKey(Key::UpArrow));
  EXPECT_FALSE(input::GetKeyDown(Key::UpArrow));
  EXPECT_EQ(input::GetAxis("Vertical"), 0.0f) << "the arrow moved the focus, not the throttle";
  Frames(5);
  EXPECT_EQ(input::GetAxis("Vertical"), 0.0f) << "held on, the same press stays the UI's";
  input::ReleaseKey(Key::UpArrow);
  Frames(1);
  EXPECT_FALSE(input::GetKeyUp(Key::UpArrow)) << "nobody saw it go down";

  // The panel is gone: the arrows drive again, and Return with no default passes through.
  for (auto& [name, b] : buttons) b->GetObject().SetActive(false);
  input::PressKey(Key::UpArrow);
  input::PressKey(Key::Return);
  Frames(1);
  EXPECT_TRUE(input::GetKeyDown(Key::UpArrow));
  EXPECT_EQ(input::GetAxis("Vertical"), 1.0f);
  EXPECT_TRUE(input::GetKeyDown(Key::Return));
}

TEST_F(Focus, TheFocusFrameIsDrawnOnTopUntilTheMouseMoves) {
  ui().MoveFocus(FocusMove::Next);
  const glm::vec4 a = ui().ScreenRect(buttons["A"]->GetObject());
  std::vector<DrawItem> list = ui().BuildDrawList();
  // Yellow edged in dark: it shows on a light panel and round a yellow button alike.
  float darkest = 1, brightest = 0;
  for (const DrawItem& d : list)
    if (d.object.Get() == &buttons["A"]->GetObject() && d.rect != a) {
      EXPECT_GE(d.sortingOrder, 1);
      EXPECT_FALSE(d.rect.x < a.x + a.z && a.x < d.rect.x + d.rect.z && d.rect.y < a.y + a.w &&
                   a.y < d.rect.y + d.rect.w)
          << "a bar covers the button";
      const float luminance = 0.3f * d.color.x + 0.6f * d.color.y + 0.1f * d.color.z;
      darkest = std::min(darkest, luminance);
      brightest = std::max(brightest, luminance);
    }
  EXPECT_LT(darkest, 0.2f);
  EXPECT_GT(brightest, 0.7f);
  ui().PointerMove(kMousePointer, {10, 10});
  Frames(1);
  EXPECT_FALSE(ui().FocusVisible());
  list = ui().BuildDrawList();
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [&](const DrawItem& d) {
                            return d.rect != a && d.object.Get() == &buttons["A"]->GetObject();
                          }),
            0);
}

TEST_F(Focus, AHeldControlIsDrawnLit) {
  Object& a = buttons["A"]->GetObject();
  a.GetComponent<Image>()->color = {0.2f, 0.4f, 0.6f, 1.0f};
  ui().Press(a, 3);
  Frames(1);
  auto colourOf = [&] {
    for (const DrawItem& d : ui().BuildDrawList())
      if (d.object.Get() == &a) return d.color;
    return glm::vec4(0.0f);
  };
  EXPECT_EQ(colourOf(), PressedColor({0.2f, 0.4f, 0.6f, 1.0f}));
  ui().Release(3);
  Frames(1);
  EXPECT_EQ(colourOf(), glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
}

// The pad works the UI as the keys do (D-pad moves, A presses, B and Start go back), through the
// action table as bound now.
TEST_F(Focus, PadButtonsWorkTheUiThroughTheirBindings) {
  buttons["D"]->isCancel = true;
  input::ConnectPad(0);
  Frames(1);
  auto tap = [&](PadButton b) {
    input::SetPadButton(0, b, true);
    Frames(1);
    input::SetPadButton(0, b, false);
    Frames(1);
  };
  tap(PadButton::DPadRight);  // no panel waits: the D-pad is the UI's all the same
  EXPECT_EQ(FocusedName(), "A");
  tap(PadButton::DPadDown);
  tap(PadButton::DPadRight);
  EXPECT_EQ(FocusedName(), "E");
  tap(PadButton::A);
  EXPECT_EQ(clicks["E"], 1);
  tap(PadButton::B);
  tap(PadButton::Start);
  EXPECT_EQ(clicks["D"], 2);

  ASSERT_TRUE(input::SetBindings("ui.press", {input::Binding::OfPad(PadButton::LeftStick)}));
  tap(PadButton::A);
  EXPECT_EQ(clicks["E"], 1) << "A is no press any more";
  tap(PadButton::LeftStick);
  EXPECT_EQ(clicks["E"], 2);
  // X is the handbrake's too: pressing for the UI only while a panel waits.
  ASSERT_TRUE(input::SetBindings("ui.press", {input::Binding::OfPad(PadButton::X)}));
  tap(PadButton::X);
  EXPECT_EQ(clicks["E"], 2);
  buttons["F"]->isDefault = true;
  tap(PadButton::X);
  EXPECT_EQ(clicks["E"], 3) << "the focused button, not the default";
  buttons["F"]->isDefault = false;
  input::ResetBindings();
  tap(PadButton::A);
  EXPECT_EQ(clicks["E"], 4);
}

// Losing the pad that drives pauses the game as the pause button does (the topmost cancel
// button), unless a panel already waits for the player; another pad going away does nothing.
TEST_F(Focus, LosingTheDrivingPadPausesUnlessAPanelWaits) {
  buttons["D"]->isCancel = true;  // the pause button of a level in play
  struct Case {
    bool panelWaits;
    int disconnect;
    int pauses;
  };
  const Case cases[] = {{false, 1, 1}, {true, 1, 0}, {false, 2, 0}};
  for (const Case& c : cases) {
    clicks.clear();
    buttons["B"]->isDefault = c.panelWaits;
    input::ConnectPad(1);
    input::ConnectPad(2);
    Frames(1);
    input::DisconnectPad(c.disconnect);
    Frames(2);
    EXPECT_EQ(clicks["D"], c.pauses) << "pad " << c.disconnect << (c.panelWaits ? " with a panel" : "");
    for (int p : {1, 2}) input::DisconnectPad(p);
    Frames(1);
  }
  EXPECT_TRUE(logs.Contains("input: the driving pad was disconnected; the game pauses"));
}

// A hold button is pressed through the UI while any binding of its action is held.
TEST_F(Focus, AHoldActionHoldsItsButtonWhileABindingIsHeld) {
  ASSERT_TRUE(kHoldAdded);
  Object& hold = test::MakeBox(world, "Hold", *canvas, {0, -300}, {150, 80});
  auto& button = hold.AddComponent<Button>();
  button.AddListener([] {});
  input::ConnectPad(0);
  Frames(1);
  input::PressKey(Key::F6);
  Frames(2);
  EXPECT_TRUE(button.isPressed());
  input::SetPadButton(0, PadButton::Y, true);
  input::ReleaseKey(Key::F6);
  Frames(2);
  EXPECT_TRUE(button.isPressed()) << "the pad holds it on";
  input::SetPadButton(0, PadButton::Y, false);
  Frames(2);
  EXPECT_FALSE(button.isPressed());
}

// With the player's hold-to-toggle setting a press latches the button until the next press.
TEST_F(Focus, HoldToToggleLatchesTheHoldButtonOnAPress) {
  ASSERT_TRUE(kHoldAdded);
  settings::Current().Set(settings::kHoldToToggle, true);
  Object& hold = test::MakeBox(world, "Hold", *canvas, {0, -300}, {150, 80});
  auto& button = hold.AddComponent<Button>();
  button.AddListener([] {});
  Frames(1);
  Tap(Key::F6);
  Frames(2);
  EXPECT_TRUE(button.isPressed()) << "held on after the key is let go";
  Tap(Key::F6);
  Frames(2);
  EXPECT_FALSE(button.isPressed()) << "the next press lets go";
  settings::UseMemory();
  input::PressKey(Key::F6);
  Frames(2);
  EXPECT_TRUE(button.isPressed());
  input::ReleaseKey(Key::F6);
  Frames(2);
  EXPECT_FALSE(button.isPressed()) << "without the setting, held only while held";
}

}  // namespace
}  // namespace bw::ui
