// Pointer hits, presses, clicks, drags and drops.
#include <functional>

#include "ui_fixture.h"

namespace bw {
namespace {

using test::MakeBox;
using test::MakeCanvas;
using test::Record;

// ---- which element is hit -----------------------------------------------------------------

struct HitCase {
  const char* name;
  std::function<void(World&)> build;  // boxes overlapping at the screen centre
  const char* top;                    // expected topmost hit there, "" for none
};

// Sibling order follows creation order, so the order of the MakeBox calls is part of each case. A
// box at {0, 0} is 100 x 100 px around the screen centre unless a size is given, and so lies under
// the probed point.
const HitCase kHitCases[] = {
    {"laterSiblingOnTop",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "A", c, {0, 0});
       MakeBox(w, "B", c, {0, 0});
     },
     "B"},
    {"childAboveParent",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       // The inner call is evaluated first because its result is the outer call's parent argument:
       // A exists before Kid and holds it.
       MakeBox(w, "Kid", MakeBox(w, "A", c, {0, 0}), {0, 0});
     },
     "Kid"},
    {"laterSiblingAboveEarlierSiblingsChildren",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Kid", MakeBox(w, "A", c, {0, 0}), {0, 0});
       // Kid sits deeper in the tree than B, but depth does not count across siblings: B comes
       // after A and so lies above A's whole subtree.
       MakeBox(w, "B", c, {0, 0});
     },
     "B"},
    {"higherSortOrderWinsOverSceneOrder",
     [](World& w) {
       // High is made first, so scene order alone would put Low on top; 5 against 0 decides
       // instead.
       MakeBox(w, "High", MakeCanvas(w, "C5", 5), {0, 0});
       MakeBox(w, "Low", MakeCanvas(w, "C0", 0), {0, 0});
     },
     "High"},
    {"equalSortOrderLaterCanvasOnTop",
     [](World& w) {
       MakeBox(w, "First", MakeCanvas(w, "C1", 3), {0, 0});
       MakeBox(w, "Second", MakeCanvas(w, "C2", 3), {0, 0});
     },
     "Second"},
    {"nestedCanvasBelongsToParentUnlessOverride",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       // Nested gets no image, so it cannot be hit itself and the result rests on InNested against
       // After alone.
       Object& nested = MakeBox(w, "Nested", c, {0, 0}, {100, 100}, false);
       auto& nc = nested.AddComponent<ui::Canvas>();
       nc.sortingOrder = 10;  // ignored without overrideSorting
       MakeBox(w, "InNested", nested, {0, 0});
       MakeBox(w, "After", c, {0, 0});
     },
     "After"},
    {"nestedCanvasWithOverrideSortsOnItsOwn",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       Object& nested = MakeBox(w, "Nested", c, {0, 0}, {100, 100}, false);
       auto& nc = nested.AddComponent<ui::Canvas>();
       nc.sortingOrder = 10;
       // With the override, order 10 is compared with C's 0, which lifts InNested above After
       // although After is the later sibling.
       nc.overrideSorting = true;
       MakeBox(w, "InNested", nested, {0, 0});
       MakeBox(w, "After", c, {0, 0});
     },
     "InNested"},
    {"groupNotBlockingPassesHitsThrough",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       Object& top = MakeBox(w, "Top", c, {0, 0});
       // The flag reaches down from the group's object to its children: neither Top nor TopKid
       // stops the hit.
       top.AddComponent<ui::CanvasGroup>().blocksRaycasts = false;
       MakeBox(w, "TopKid", top, {0, 0});
     },
     "Below"},
    {"groupAtAlphaZeroIsHiddenAndNotHit",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       Object& panel = MakeBox(w, "Hidden", c, {0, 0}, {100, 100}, false);
       panel.AddComponent<ui::CanvasGroup>().alpha = 0.0f;  // blocksRaycasts stays true
       MakeBox(w, "HiddenButton", panel, {0, 0});
     },
     "Below"},
    {"nestedGroupsMultiplyToZero",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       Object& outer = MakeBox(w, "Outer", c, {0, 0}, {100, 100}, false);
       // Alphas multiply down the tree: 0.5 x 0 = 0 for Inner, the one element here with an image
       // above Below.
       outer.AddComponent<ui::CanvasGroup>().alpha = 0.5f;
       Object& inner = MakeBox(w, "Inner", outer, {0, 0});
       inner.AddComponent<ui::CanvasGroup>().alpha = 0.0f;
     },
     "Below"},
    {"faintGroupStillHit",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       // Only a group alpha of exactly zero takes elements out of hit testing here; 0.01 still
       // counts as shown.
       MakeBox(w, "Faint", c, {0, 0}).AddComponent<ui::CanvasGroup>().alpha = 0.01f;
     },
     "Faint"},
    {"transparentImageStillHit",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       // The image's own alpha is not the group's: a fully clear image still blocks, which makes
       // it usable as an invisible touch area.
       MakeBox(w, "Clear", c, {0, 0}).GetComponent<ui::Image>()->color.w = 0.0f;
     },
     "Clear"},
    {"notInteractableGroupStillHit",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       MakeBox(w, "Locked", c, {0, 0}).AddComponent<ui::CanvasGroup>().interactable = false;
     },
     "Locked"},
    {"raycastTargetOffIgnored",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       MakeBox(w, "Decor", c, {0, 0}).GetComponent<ui::Image>()->raycastTarget = false;
     },
     "Below"},
    {"inactiveAndDisabledIgnored",
     [](World& w) {
       Object& c = MakeCanvas(w, "C");
       MakeBox(w, "Below", c, {0, 0});
       MakeBox(w, "Off", c, {0, 0}).SetActive(false);
       MakeBox(w, "NoImage", c, {0, 0}).GetComponent<ui::Image>()->SetEnabled(false);
       // Order 9 would win over C, so this box stays out of the result only because its canvas is
       // disabled.
       Object& c2 = MakeCanvas(w, "C2", 9);
       MakeBox(w, "InDisabledCanvas", c2, {0, 0});
       c2.GetComponent<ui::Canvas>()->SetEnabled(false);
     },
     "Below"},
    {"outsideEveryRect",
     [](World& w) {
       // Centred at x 940, the box spans 890 to 990 and misses the probe at 640.
       MakeBox(w, "Far", MakeCanvas(w, "C"), {300, 0});
     },
     ""},
};

// Builds each case in a world of its own, so canvases left by one case cannot cover the next, then
// compares the first entry of the hit list, which is the topmost element. An empty list is turned
// into "" to match the table.
TEST(UiRaycast, TopmostHitByCanvasOrderHierarchyAndGroups) {
  for (const HitCase& c : kHitCases) {
    World w;
    auto& ui = w.Service<ui::UiSystem>();
    c.build(w);
    auto hits = ui.RaycastAll({640, 360});
    EXPECT_EQ(hits.empty() ? std::string() : hits.front()->name(), c.top) << c.name;
  }
}

// The draw list runs from back to front, the reverse of the hit list's order. Top is created
// before Base, so its box coming last shows that sorting order ranks above creation order.
TEST(UiRaycast, DrawListInDrawingOrderWithGroupAlpha) {
  World w;
  auto& ui = w.Service<ui::UiSystem>();
  Object& top = MakeCanvas(w, "Top", 2);
  MakeBox(w, "T", top, {0, 0});
  Object& base = MakeCanvas(w, "Base", 0);
  Object& panel = MakeBox(w, "Panel", base, {0, 0});
  panel.AddComponent<ui::CanvasGroup>().alpha = 0.5f;
  Object& faded = MakeBox(w, "Faded", panel, {0, 0});
  faded.AddComponent<ui::CanvasGroup>().alpha = 0.5f;
  faded.GetComponent<ui::Image>()->color = {1, 0, 0, 0.8f};
  auto& label = w.CreateObject("Label", &panel).AddComponent<ui::Text>();
  label.text = "Level 1";
  label.fontSize = 20;
  std::vector<std::string> order;
  for (auto& d : ui.BuildDrawList()) order.push_back(d.object->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Panel", "Faded", "Label", "T"}));
  auto list = ui.BuildDrawList();
  // Both groups apply to the image's own alpha: 0.8 x 0.5 x 0.5 = 0.2.
  EXPECT_FLOAT_EQ(list[1].color.w, 0.8f * 0.25f);
  EXPECT_EQ(list[2].kind, ui::DrawItem::Kind::Text);
  EXPECT_EQ(list[2].text, "Level 1");
  EXPECT_FLOAT_EQ(list[2].fontPx, 20.0f);
}

// ---- press, click, drag, drop ---------------------------------------------------------------

struct Watch : Component {
  BW_CLASS(Watch)
 public:
  // Must be set before the first frame runs, as Update dereferences it without a check.
  ui::Button* button = nullptr;
  bool pressedAtUpdate = false;
  // Samples the state in the middle of the frame; a check after the frame could not tell whether
  // the press was applied before or after updates.
  void Update() override { pressedAtUpdate = button->isPressed(); }
};
void Watch::Describe(reflect::ClassBuilder<Watch>&) {}

// A hold button: takes presses and releases, nothing else.
struct Hold : Component, ui::PointerHandler<Hold> {
  BW_CLASS(Hold)
 public:
  // True between a press and its release, so a test can see that both handlers ran.
  bool held = false;
  void OnPointerDown(const ui::PointerEventData&) override { held = true; }
  void OnPointerUp(const ui::PointerEventData&) override { held = false; }
};
void Hold::Describe(reflect::ClassBuilder<Hold>&) {}

// Pointer calls are queued and take effect in the next frame, so the tests call Frames before they
// look at the trace. The trace receives what the recorders note, in order of delivery.
class UiPointer : public test::WorldTest {
 protected:
  ui::UiSystem& ui = world.Service<ui::UiSystem>();
  Object& canvas = MakeCanvas(world, "Canvas");
  // One bit per event, to be combined into the mask given to Record; a recorder takes no event
  // outside its mask.
  static constexpr uint32_t kDown = ui::Bit(ui::PointerEvent::Down), kUp = ui::Bit(ui::PointerEvent::Up),
                            kClick = ui::Bit(ui::PointerEvent::Click),
                            kDrag = ui::Bit(ui::PointerEvent::Drag),
                            kBegin = ui::Bit(ui::PointerEvent::BeginDrag),
                            kEnd = ui::Bit(ui::PointerEvent::EndDrag),
                            kDrop = ui::Bit(ui::PointerEvent::Drop),
                            kEnter = ui::Bit(ui::PointerEvent::Enter),
                            kExit = ui::Bit(ui::PointerEvent::Exit);
  // A at x 440, B at x 840 on the middle line of a 1280 x 720 screen.
  glm::vec2 a{440, 360}, b{840, 360};
};

// Plays each path with one frame per step and checks the trace twice, before and after the
// release. Neither box handles drags, so moving 400 px away starts none and the press stays with
// A.
TEST_F(UiPointer, ClickFiresOnReleaseOnlyOverThePressTarget) {
  struct Case {
    const char* name;
    std::vector<glm::vec2> path;  // press at the first point, move through the rest, release at the last
    std::vector<std::string> expect;
  };
  // Up goes to the pressed box even when the release is over B. A click also needs the release to
  // be over that box: (445, 365) is inside A, which spans 390 to 490 in x. A press at (100, 100)
  // finds no target, so the later release over A sends nothing.
  const Case cases[] = {
      {"releaseOnIt", {{440, 360}}, {"A:Down", "A:Up", "A:Click"}},
      {"releaseElsewhere", {{440, 360}, {840, 360}}, {"A:Down", "A:Up"}},
      {"awayAndBack", {{440, 360}, {840, 360}, {445, 365}}, {"A:Down", "A:Up", "A:Click"}},
      {"pressOnNothingThenOverIt", {{100, 100}, {440, 360}}, {}},
  };
  // Turns screen positions into offsets from the canvas centre: (440, 360) becomes (-200, 0).
  Object& boxA = MakeBox(world, "A", canvas, a - glm::vec2(640, 360));
  Object& boxB = MakeBox(world, "B", canvas, b - glm::vec2(640, 360));
  Record(boxA, trace, kDown | kUp | kClick);
  Record(boxB, trace, kDown | kUp | kClick);
  for (const Case& c : cases) {
    // The boxes and the trace are shared by the cases, so the last case's events must go first.
    trace.clear();
    ui.PointerDown(0, c.path.front());
    Frames(1);
    for (size_t i = 1; i < c.path.size(); ++i) {
      ui.PointerMove(0, c.path[i]);
      Frames(1);
    }
    // Takes at most the first expected entry: three entries give {"A:Down"}, an empty list stays
    // empty.
    EXPECT_EQ(trace, std::vector<std::string>(c.expect.begin(),
                                              c.expect.begin() + std::min<size_t>(c.expect.size(), 1)))
        << c.name << ": only the press before the release";
    ui.PointerUp(0, c.path.back());
    Frames(1);
    EXPECT_EQ(trace, c.expect) << c.name;
  }
}

// The handler that takes the press becomes the press target, and a click belongs to that target.
// The arrow takes Down but not Click, and the click is not passed on to the button around it.
TEST_F(UiPointer, PressTakenByADownHandlerBelowTheButtonMeansNoClick) {
  Object& button = MakeBox(world, "Button", canvas, {0, 0});
  int clicks = 0;
  button.AddComponent<ui::Button>().AddListener([&] { ++clicks; });
  Object& arrow = MakeBox(world, "Arrow", button, {0, 0}, {50, 50});
  Record(arrow, trace, kDown | kUp);  // a hold-button graphic
  ui.PointerDown(0, {640, 360});
  ui.PointerUp(0, {640, 360});
  Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"Arrow:Down", "Arrow:Up"}));
  EXPECT_EQ(clicks, 0);
  // The arrow spans x 615 to 665 and the button 590 to 690, so 680 hits the button alone.
  ui.PointerDown(0, {680, 360});  // on the button, beside the arrow
  ui.PointerUp(0, {680, 360});
  Frames(1);
  EXPECT_EQ(clicks, 1);
}

// A handler is looked for from the topmost hit up through its parents, not among the elements
// behind it. Cover is a sibling of Below, not its child, so Below hears nothing even though it
// takes every event.
TEST_F(UiPointer, TopHitThatHandlesNothingStillHidesWhatIsBelow) {
  Object& below = MakeBox(world, "Below", canvas, {0, 0});
  Record(below, trace, test::kAllEvents);
  MakeBox(world, "Cover", canvas, {0, 0});  // an image with no handler
  ui.PointerDown(0, {640, 360});
  ui.PointerUp(0, {640, 360});
  Frames(1);
  EXPECT_TRUE(trace.empty());
}

// Follows one drag from press to release on an object that handles all of it. The threshold is
// strict, and the order of the four release events is part of what is checked.
TEST_F(UiPointer, DragBeginsPastTenPixelsAndReleaseRunsUpClickDropEndDrag) {
  Object& d = MakeBox(world, "D", canvas, {0, 0}, {200, 200});
  // Enter and Exit are masked out so that they do not mix with the press and drag events in the
  // trace.
  Record(d, trace, test::kAllEvents & ~(kEnter | kExit));
  ui.PointerDown(0, {640, 360});
  ui.PointerMove(0, {650, 360});  // exactly 10 px: not yet
  Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"D:Down"}));
  ui.PointerMove(0, {651, 360});
  Frames(1);
  EXPECT_EQ(trace.back(), "D:BeginDrag");  // no drag in the frame the drag begins
  Frames(1);                               // no movement, no drag
  ui.PointerMove(0, {660, 360});
  ui.PointerMove(0, {670, 360});
  Frames(1);  // one drag per frame with movement
  // Back within 5 px of the press point. The threshold only starts a drag; coming back does not
  // cancel it, as the EndDrag below shows.
  ui.PointerMove(0, {645, 360});
  Frames(1);
  trace.clear();
  ui.PointerUp(0, {645, 360});  // still over itself
  Frames(1);
  // D is both the pressed and the dragged object, so the drag does not take its press away and the
  // click still fires. It also lies under its own release point and so receives the drop.
  EXPECT_EQ(trace, (std::vector<std::string>{"D:Up", "D:Click", "D:Drop", "D:EndDrag"}));
}

TEST_F(UiPointer, DragCountsOneEventPerMovingFrame) {
  Object& d = MakeBox(world, "D", canvas, {0, 0}, {200, 200});
  Record(d, trace, kBegin | kDrag | kEnd);
  ui.PointerDown(0, {640, 360});
  ui.PointerMove(0, {660, 360});
  Frames(1);
  ui.PointerMove(0, {661, 360});
  ui.PointerMove(0, {662, 360});
  // Two frames on purpose: the two queued moves make one Drag in the first, and the second,
  // without movement, adds none.
  Frames(2);
  ui.PointerMove(0, {663, 360});
  Frames(1);
  // The pointer is never released, so no EndDrag appears although the mask includes it.
  EXPECT_EQ(trace, (std::vector<std::string>{"D:BeginDrag", "D:Drag", "D:Drag"}));
}

// Models a row in a scrolling list: the item takes presses, the list around it takes drags. Once
// the list's drag begins, the item gets its Up at once and loses the press.
TEST_F(UiPointer, DropGoesToTheHandlerUnderThePointerAndADragOfAnotherObjectTakesThePress) {
  Object& list = MakeBox(world, "List", canvas, {-200, 0}, {300, 300});
  Record(list, trace, kBegin | kDrag | kEnd);
  Object& item = MakeBox(world, "Item", list, {0, 0});
  Record(item, trace, kDown | kUp | kClick);
  Object& zone = MakeBox(world, "Zone", canvas, {300, 0});
  Record(zone, trace, kDrop);
  ui.PointerDown(0, {440, 360});
  Frames(1);
  // 30 px is past the threshold, and x 470 is still inside the item (390 to 490), so it is the
  // drag and not leaving the item that ends the press.
  ui.PointerMove(0, {470, 360});
  Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"Item:Down", "List:BeginDrag", "Item:Up"}));
  trace.clear();
  ui.PointerMove(0, {940, 360});
  Frames(1);
  ui.PointerUp(0, {940, 360});
  Frames(1);
  // The press was taken: no second pointer up and no click; the drop lands on the zone.
  EXPECT_EQ(trace, (std::vector<std::string>{"List:Drag", "Zone:Drop", "List:EndDrag"}));
}

// Enter and Exit go to the element under the pointer and to its parents, child first. The panel
// spans x 440 to 840 and the item 590 to 690, so x 790 leaves the item only.
TEST_F(UiPointer, TouchEntersAtPressAndExitsAtReleaseAlongTheChain) {
  Object& panel = MakeBox(world, "Panel", canvas, {0, 0}, {400, 400});
  Record(panel, trace, kEnter | kExit);
  Object& item = MakeBox(world, "Item", panel, {0, 0});
  Record(item, trace, kEnter | kExit);
  ui.PointerDown(3, {640, 360});
  Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"Item:Enter", "Panel:Enter"}));
  ui.PointerMove(3, {790, 360});  // off the item, still on the panel
  Frames(1);
  EXPECT_EQ(trace.back(), "Item:Exit");
  ui.PointerUp(3, {790, 360});
  Frames(1);
  EXPECT_EQ(trace.back(), "Panel:Exit");
  // Four events in all: moving off the item did not make the panel exit and enter again.
  EXPECT_EQ(trace.size(), 4u);
}

TEST_F(UiPointer, InputIsAppliedInTheUiPhaseBeforeUpdates) {
  Object& b = MakeBox(world, "B", canvas, {0, 0});
  auto& button = b.AddComponent<ui::Button>();
  auto& watch = world.CreateObject("W").AddComponent<Watch>();
  watch.button = &button;
  Frames(1);
  ui.PointerDown(0, {640, 360});
  EXPECT_FALSE(button.isPressed());  // queued
  Frames(1);
  // The press was queued before this frame and Update ran within it, so a true value here means
  // that the UI phase came first.
  EXPECT_TRUE(watch.pressedAtUpdate);
}

TEST_F(UiPointer, PointerHandlerTakesExactlyTheEventsItOverrides) {
  Object& o = MakeBox(world, "Hold", canvas, {0, 0});
  auto& h = o.AddComponent<Hold>();
  // The mask comes from which methods Hold overrides; unlike UiRecorder, Hold does not state one
  // itself.
  EXPECT_EQ(h.HandledPointerEvents(), kDown | kUp);
  // Presses the object directly, with no screen position; the pointer id 2 links this press to
  // IsPressed and Release below.
  EXPECT_TRUE(ui.Press(o, 2));
  Frames(1);
  EXPECT_TRUE(h.held);
  EXPECT_TRUE(ui.IsPressed(2));
  ui.Release(2);
  Frames(1);
  EXPECT_FALSE(h.held);
}

// ---- Click by element -----------------------------------------------------------------------

TEST_F(UiPointer, ClickReachesTheButtonOrSaysWhyNot) {
  struct Case {
    const char* name;
    // Runs after the standard scene is built and changes one thing about it.
    std::function<void(Object& button, Object& canvas, World& w)> arrange;
    const char* reason;  // empty: the click goes through
  };
  const Case cases[] = {
      {"plain", [](Object&, Object&, World&) {}, ""},
      {"throughItsLabel",
       [](Object& b, Object&, World& w) { w.CreateObject("Label", &b).AddComponent<ui::Text>(); }, ""},
      {"inactive", [](Object& b, Object&, World&) { b.SetActive(false); }, "it is inactive"},
      {"covered",
       [](Object&, Object& c, World& w) {
         // Wait is a later sibling of the panel and, at 2000 x 2000, covers the whole 1280 x 720
         // screen.
         MakeBox(w, "Wait", c, {0, 0}, {2000, 2000});
       },
       "it is covered by 'Canvas/Wait'"},
      {"coverHiddenByAlphaZero",
       [](Object&, Object& c, World& w) {
         MakeBox(w, "Wait", c, {0, 0}, {2000, 2000}).AddComponent<ui::CanvasGroup>().alpha = 0;
       },
       ""},
      {"notInteractable",
       [](Object& b, Object&, World&) { b.GetComponent<ui::Button>()->interactable = false; },
       "its button is not interactable"},
      {"groupNotInteractable",
       [](Object& b, Object&, World&) { b.parent()->AddComponent<ui::CanvasGroup>().interactable = false; },
       "its button is not interactable"},
      {"offScreen",
       [](Object& b, Object&, World&) {
         // Moves the centre to x 640 + 900 = 1540, past the right edge at 1280.
         b.GetComponent<ui::RectLayout>()->anchoredPosition = {900, 0};
       },
       "is off the screen"},
      {"noArea",
       [](Object& b, Object&, World&) {
         b.SetLocalScale({0, 0, 0});
       },
       "it has no area on screen"},
  };
  for (const Case& c : cases) {
    // Hides the fixture's world, so each case has its own scene, click counter and log capture.
    World w;
    log::ScopedCapture log;
    auto& ui = w.Service<ui::UiSystem>();
    Object& cv = MakeCanvas(w, "Canvas");
    Object& panel = MakeBox(w, "Panel", cv, {0, 0}, {600, 400});
    Object& b = MakeBox(w, "Resume", panel, {0, 0});
    int clicks = 0;
    b.AddComponent<ui::Button>().AddListener([&] { ++clicks; });
    c.arrange(b, cv, w);
    // The answer comes at once, but the listener runs in the step that follows, so clicks is read
    // only after it.
    const bool ok = ui.Click(b);
    w.Step(1.0 / 60);
    EXPECT_EQ(ok, std::string(c.reason).empty()) << c.name;
    EXPECT_EQ(clicks, ok ? 1 : 0) << c.name;
    if (!ok) {
      // Has to be an assertion that stops the test: the checks below index the first line.
      ASSERT_EQ(log.Lines().size(), 1u) << c.name;
      EXPECT_NE(log.Lines()[0].find("ui: Click on 'Canvas/Panel/Resume' refused: "), std::string::npos)
          << c.name;
      EXPECT_NE(log.Lines()[0].find(c.reason), std::string::npos) << c.name << ": " << log.Lines()[0];
    }
  }
}

}  // namespace
}  // namespace bw
