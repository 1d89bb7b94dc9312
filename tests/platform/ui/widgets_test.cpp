// Buttons bound to handlers by name, sliders, image fill.
#include "ui_fixture.h"

namespace bw {
namespace {

using test::Arr;
using test::Map;
using test::V;

// Global because handlers are found by name on components and have no way to receive a test's own
// list; SetUp empties it for each test.
std::vector<std::string> g_calls;

// A script with two handlers, found by name.
class UiTestTarget : public Component {
  BW_CLASS(UiTestTarget)
 public:
  // Puts the object's name in the entry, so a test can tell which target was called.
  void Hit() { g_calls.push_back(GetObject().name() + ".Hit"); }
  void Other() { g_calls.push_back(GetObject().name() + ".Other"); }
};
// Only methods named here can be bound; the "it has:" list in the error for an unknown handler
// shows these names.
void UiTestTarget::Describe(reflect::ClassBuilder<UiTestTarget>& c) {
  c.Handler("Hit", &UiTestTarget::Hit).Handler("Other", &UiTestTarget::Other);
}
BW_REGISTER(UiTestTarget)

reflect::Value Binding(const char* target, const char* cls, const char* handler) {
  // Gives the same three members as one onClick entry in a scene file.
  return Map({{"target", V(target)}, {"class", V(cls)}, {"handler", V(handler)}});
}

// Sets up a button, a target with the script and an object without it. Tests assign bindings
// through the reflected onClick field, so they go through the same conversion and checks as scene
// data.
class UiButtons : public test::WorldTest {
 protected:
  void SetUp() override { g_calls.clear(); }
  ui::UiSystem& ui = world.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(world, "Canvas");
  Object& target = world.CreateObject("Manager");
  UiTestTarget& script = target.AddComponent<UiTestTarget>();
  // Exists so that a binding can name an object that is found but lacks the component.
  Object& bare = world.CreateObject("Bare");
  Object& buttonObject = test::MakeBox(world, "Pause", canvas, {0, 0});
  ui::Button& button = buttonObject.AddComponent<ui::Button>();
  // Members are built in the order they are declared: the world comes from the base class, so the
  // resolver and the objects above can use it.
  test::WorldResolver resolver{world};
  const reflect::FieldInfo& onClick = *ui::Button::StaticClass().FindField("onClick");
};

// The listener is added before the bindings yet runs after them, and Other is bound before Hit
// although it is described second. The expected order can therefore come only from the binding
// list followed by listeners.
TEST_F(UiButtons, BindingsFromASceneCallHandlersInBindingOrderThenListeners) {
  button.AddListener([] { g_calls.push_back("listener"); });
  auto error = onClick.Assign(
      button, Arr({Binding("Manager", "UiTestTarget", "Other"), Binding("Manager", "UiTestTarget", "Hit")}),
      resolver);
  ASSERT_FALSE(error) << *error;
  EXPECT_TRUE(ui.Click(buttonObject));
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Manager.Other", "Manager.Hit", "listener"}));
}

// The handler must still run on the click that hides the button. The second Click is refused
// because the object is now inactive, so the call list stays at one entry.
TEST_F(UiButtons, AOneShotButtonHidesOnItsClickAndCallsOnce) {
  button.hideOnClick = true;
  ASSERT_FALSE(onClick.Assign(button, Arr({Binding("Manager", "UiTestTarget", "Hit")}), resolver));
  EXPECT_TRUE(ui.Click(buttonObject));
  Frames(1);
  EXPECT_FALSE(buttonObject.activeSelf());
  EXPECT_FALSE(ui.Click(buttonObject));  // hidden: nothing to click
  Frames(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Manager.Hit"}));
}

// Each value is an array of a good binding followed by a bad one, which is why every reason starts
// with index [1]. The assignment is all or nothing.
TEST_F(UiButtons, BadBindingsAreRefusedAtLoadWithTheReasonAndChangeNothing) {
  struct Case {
    reflect::Value value;
    const char* reason;
  };
  const Case cases[] = {
      {Binding("Nowhere", "UiTestTarget", "Hit"), "[1]: \"target\": no object at \"Nowhere\""},
      {Binding("Manager", "NoSuchClass", "Hit"), "[1]: unknown class \"NoSuchClass\""},
      {Binding("Manager", "UiTestTarget", "Hti"),
       "[1]: class UiTestTarget has no handler \"Hti\" (it has: Hit, Other)"},
      {Binding("Bare", "UiTestTarget", "Hit"), "[1]: object \"Bare\" has no UiTestTarget component"},
      {V("Manager.Hit"), "[1]: expected a handler binding"},
      {Map({{"target", V("Manager")}, {"class", V("UiTestTarget")}}),
       "[1]: handler binding without \"handler\""},
      {Map({{"target", V("Manager")}, {"class", V("UiTestTarget")}, {"handler", V("Hit")}, {"args", V(1.0)}}),
       "[1]: unknown member \"args\""},
  };
  for (const Case& c : cases) {
    // Leaves nothing from an earlier case, so the emptiness check below speaks for this case
    // alone.
    button.onClick.clear();
    auto error = onClick.Assign(button, Arr({Binding("Manager", "UiTestTarget", "Hit"), c.value}), resolver);
    ASSERT_TRUE(error) << c.reason;
    // Finding the reason at position 0 means the message starts with it; more text may follow.
    EXPECT_EQ(error->rfind(c.reason, 0), 0u) << *error;
    EXPECT_TRUE(button.onClick.empty()) << c.reason;  // the good first binding is not half-applied
  }
}

TEST_F(UiButtons, CopiesRebindInsideTheCopyAndAGoneTargetLogsInsteadOfCrashing) {
  Object& row = world.CreateObject("Row", &canvas);
  Object& own = world.CreateObject("Own", &row);
  own.AddComponent<UiTestTarget>();
  Object& b = test::MakeBox(world, "B", row, {0, 0});
  auto& bb = b.AddComponent<ui::Button>();
  // The first binding points inside Row and the second outside it, the two situations a copy has
  // to treat differently.
  bb.onClick = {*ui::HandlerBinding::Make(own, "UiTestTarget", "Hit"),
                *ui::HandlerBinding::Make(target, "UiTestTarget", "Other")};
  Object* copy = world.Instantiate(row, &canvas);
  auto* cb = copy->FindChild("B")->GetComponent<ui::Button>();
  // The target inside the copied tree moves to the copy's own object, while the outside one stays
  // shared. The call list could not show this, since both objects are named "Own".
  EXPECT_EQ(cb->onClick[0].target.Get(), copy->FindChild("Own"));
  EXPECT_EQ(cb->onClick[1].target.Get(), &target);

  world.Destroy(&target);
  Frames(1);
  // Calls the handlers directly, without a pointer. The first still runs; the second finds its
  // target gone and logs a line in its place.
  cb->InvokeClick();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Own.Hit"}));
  EXPECT_EQ(logs.Count("cannot call UiTestTarget.Other: its object is gone"), 1);
}

TEST_F(UiButtons, AButtonThatRefusesStillCoversWhatIsBehindIt) {
  auto error = onClick.Assign(button, Arr({Binding("Manager", "UiTestTarget", "Hit")}), resolver);
  ASSERT_FALSE(error);
  Object& behind = test::MakeBox(world, "Behind", canvas, {0, 0});
  // Behind is created after the button and would lie on top of it; index 0 moves it to the back.
  behind.SetSiblingIndex(0);
  int behindClicks = 0;
  behind.AddComponent<ui::Button>().AddListener([&] { ++behindClicks; });
  button.interactable = false;
  ui.PointerDown(0, {640, 360});
  ui.PointerUp(0, {640, 360});
  Frames(1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(behindClicks, 0);
  // Restored so that the second half tests the disabled component and nothing else.
  button.interactable = true;
  button.SetEnabled(false);  // a disabled button takes nothing: the one behind is clicked
  ui.PointerDown(0, {640, 360});
  ui.PointerUp(0, {640, 360});
  Frames(1);
  EXPECT_EQ(behindClicks, 0) << "the disabled button's image still covers it; only its handler is off";
}

TEST_F(UiButtons, AnEventTriggerTakesOnlyTheEventsItHasBindingsFor) {
  // A hold-button graphic inside the button: presses go to it, the click still reaches the button.
  Object& arrow = test::MakeBox(world, "Arrow", buttonObject, {0, 0}, {50, 50});
  auto& trigger = arrow.AddComponent<ui::EventTrigger>();
  const reflect::FieldInfo& onUp = *ui::EventTrigger::StaticClass().FindField("onPointerUp");
  // The trigger calls Other and the button calls Hit, so each entry shows which of the two took
  // the event.
  ASSERT_FALSE(onUp.Assign(trigger, Arr({Binding("Manager", "UiTestTarget", "Other")}), resolver));
  ASSERT_FALSE(onClick.Assign(button, Arr({Binding("Manager", "UiTestTarget", "Hit")}), resolver));
  ui.PointerDown(0, {640, 360});
  ui.PointerUp(0, {640, 360});
  Frames(1);
  // No down binding: the press goes on up to the button, which becomes the press target; pointer
  // up goes to the press target only, so the trigger's up binding stays silent, and the click fires.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Manager.Hit"}));
  const reflect::FieldInfo& onDown = *ui::EventTrigger::StaticClass().FindField("onPointerDown");
  ASSERT_FALSE(onDown.Assign(trigger, Arr({Binding("Manager", "UiTestTarget", "Other")}), resolver));
  // Drops the first round's Hit, so that a click reaching the button in the second round would
  // show.
  g_calls.clear();
  ui.PointerDown(0, {640, 360});
  ui.PointerUp(0, {640, 360});
  Frames(1);
  // Now the trigger takes the press (down and up) and the button below gets no click.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Manager.Other", "Manager.Other"}));
}

// ---- sliders ----------------------------------------------------------------------------------

TEST(UiSlider, ValueIsClampedRoundedAndEveryChangeIsAnnounced) {
  struct Case {
    float min, max;
    bool whole;
    float set, expect;
    // Whether a change is expected at all; false marks cases whose result equals the starting
    // value.
    bool event;
  };
  // Halves round to the even number: 2.5 gives 2 and 3.5 gives 4. Values outside the range end at
  // the nearer limit, and -3 or 0.4 end at 0, where the slider already stands, so nothing is
  // announced.
  const Case cases[] = {
      {0, 10, false, 5.5f, 5.5f, true}, {0, 10, false, 12, 10, true}, {0, 10, false, -3, 0, false},
      {0, 10, true, 2.5f, 2, true},     {0, 10, true, 3.5f, 4, true}, {0, 10, true, 0.4f, 0, false},
      {0, 10, true, 9.6f, 10, true},    {-5, 5, false, -7, -5, true}, {2, 4, true, 100, 4, true},
  };
  for (const Case& c : cases) {
    World w;
    auto& s = w.CreateObject("S").AddComponent<ui::Slider>();
    s.SetMinValue(c.min);
    s.SetMaxValue(c.max);
    s.SetWholeNumbers(c.whole);
    std::vector<float> seen;
    // Added after the range is set, so that changes made by the setup are not counted.
    s.AddListener([&](float v) { seen.push_back(v); });
    const float before = s.value();
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.value(), c.expect) << c.set;
    // Compares with the value held before the call, as setting the same value again must stay
    // silent.
    EXPECT_EQ(seen.size(), c.event && before != c.expect ? 1u : 0u) << c.set;
    if (!seen.empty()) {
      EXPECT_FLOAT_EQ(seen[0], c.expect);
    }
  }
}

// Follows one slider through a range change, a press and a drag. The pointer's x is mapped to its
// share of the rect, then to the range, then rounded.
TEST(UiSlider, RangeChangesReclampAndPointerSetsTheValueAlongTheRect) {
  World w;
  auto& ui = w.Service<ui::UiSystem>();
  Object& canvas = test::MakeCanvas(w, "Canvas");
  // 400 px wide around x 640, so the track runs from 440 to 840.
  Object& so = test::MakeBox(w, "Volume", canvas, {0, 0}, {400, 40});
  Object& fill = test::MakeBox(w, "Fill", so, {0, 0});
  auto& s = so.AddComponent<ui::Slider>();
  s.fillRect = &fill;
  s.SetMaxValue(10);
  s.SetWholeNumbers(true);
  s.SetValueWithoutNotify(8);
  std::vector<float> seen;
  s.AddListener([&](float v) { seen.push_back(v); });
  // Shrinking the range pulls 8 down to 5 and announces it like any other change.
  s.SetMaxValue(5);  // the value must follow the range
  EXPECT_EQ(seen, (std::vector<float>{5}));

  ui.PointerDown(0, {440 + 400 * 0.31f, 360});  // 31 % along: 1.55 rounds to 2
  w.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(s.value(), 2);
  // The fill shows the rounded value and not the pointer's place: 2 of 5 is 0.4, not 0.31.
  EXPECT_FLOAT_EQ(fill.GetComponent<ui::RectLayout>()->anchorMax.x, 0.4f);
  ui.PointerMove(0, {900, 360});  // dragged past the end
  w.Step(1.0 / 60);
  // Still past the end at 840, so the value stays 5 and is not announced a second time.
  ui.PointerMove(0, {901, 360});
  w.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(s.value(), 5);
  EXPECT_EQ(seen, (std::vector<float>{5, 2, 5}));
}

TEST(UiImage, FillAmountIsClampedAndLinearFillsShowTheirShare) {
  World w;
  auto& img = w.CreateObject("Bar").AddComponent<ui::Image>();
  img.SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(img.fillAmount(), 1.0f);
  img.SetFillAmount(-0.2f);
  EXPECT_FLOAT_EQ(img.fillAmount(), 0.0f);
  test::WorldResolver r{w};
  // Assigning through the field must clamp as SetFillAmount does, or scene data could bring in a
  // 3.
  ASSERT_FALSE(ui::Image::StaticClass().FindField("fillAmount")->Assign(img, V(3.0), r));
  EXPECT_FLOAT_EQ(img.fillAmount(), 1.0f);  // a scene's out-of-range number reads clamped

  // Filled in by hand, as LinearFillRect needs only the rect and the fill settings and no scene.
  ui::DrawItem d;
  d.rect = {100, 50, 200, 20};
  d.imageType = ui::ImageType::Filled;
  d.fillAmount = 0.25f;
  d.fillMethod = ui::FillMethod::Horizontal;
  d.fillOrigin = 1;  // from the right
  // A quarter of 200 is 50 px, kept at the right end: x = 100 + 200 - 50 = 250.
  EXPECT_EQ(ui::LinearFillRect(d), glm::vec4(250, 50, 50, 20));
  d.fillMethod = ui::FillMethod::Vertical;
  d.fillOrigin = 0;
  // A quarter of the height of 20 is 5 px; origin 0 keeps y at 50 and the width is untouched.
  EXPECT_EQ(ui::LinearFillRect(d), glm::vec4(100, 50, 200, 5));
}

}  // namespace
}  // namespace bw
