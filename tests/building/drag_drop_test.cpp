// Interior drag and drop: item pictures dragged through the UI onto their drop zones. A right drop
// shows the fitting, removes picture and zone and counts one item; a wrong drop sends the picture
// back to exactly where it started; drops of anything that is no item picture are ignored.
#include "building/DropZone.h"

#include "building/Draggable.h"
#include "flow/ProgressBar.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "support/level_frame.h"

namespace bw::game {
namespace {

class DragDropTest : public test::LevelFrameTest {
 protected:
  void SetUp() override {
    Prefs()._level = 7;
    Object& root = BuildFrame();
    bar = &root.AddComponent<ProgressBar>();
    Object& canvas = world.CreateObject("Canvas", &root);
    canvas.AddComponent<ui::Canvas>();
    // The placing panel is anchored to the left edge, and the pictures to the panel's top-left
    // corner, so a picture's local position and its anchored position differ.
    panel = Element("panlePlacin", &canvas, {0.0f, 0.5f}, {0.0f, 0.5f}, {300.0f, 0.0f}, {500.0f, 600.0f});
    sofa = Picture("Sofa", {80.0f, -80.0f});
    lamp = Picture("Lamp", {80.0f, -220.0f});
    sofaFitting = &world.CreateObject("SofaFitting", &root);
    sofaFitting->SetActive(false);
    sofaFitting->SetLocalEulerAngles({0.0f, 30.0f, 0.0f});
    sofaZone = Zone("SofaZone", {-100.0f, 0.0f}, sofa, sofaFitting);
    lampZone = Zone("LampZone", {-100.0f, -150.0f}, lamp, &world.CreateObject("LampFitting", &root));
    lampZone->activeObject->SetActive(false);
    Frames(2);
  }
  Object* Element(const char* name, Object* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 at,
                  glm::vec2 size) {
    Object& o = world.CreateObject(name, parent);
    auto& rect = o.AddComponent<ui::RectLayout>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.anchoredPosition = at;
    rect.sizeDelta = size;
    o.AddComponent<ui::Image>();
    return &o;
  }
  Object* Picture(const char* name, glm::vec2 at) {
    Object* o = Element(name, panel, {0.0f, 1.0f}, {0.0f, 1.0f}, at, {100.0f, 100.0f});
    o->AddComponent<Draggable>().Sprite.push_back(o);
    return o;
  }
  DropZone* Zone(const char* name, glm::vec2 at, Object* item, Object* fitting) {
    Object* o = Element(name, panel, {1.0f, 0.5f}, {1.0f, 0.5f}, at, {120.0f, 120.0f});
    auto& zone = o->AddComponent<DropZone>();
    zone.dragObj = item;
    zone.activeObject = fitting;
    return &zone;
  }
  glm::vec2 Centre(Object& o) {
    const glm::vec4 r = ui().ScreenRect(o);
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
  ui::UiSystem& ui() { return world.Service<ui::UiSystem>(); }
  /// Presses at `from`, moves there in 10 frames and lets go.
  void Drag(glm::vec2 from, glm::vec2 to) {
    ui().PointerDown(0, from);
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
      ui().PointerMove(0, from + (to - from) * (i / 10.0f));
      Frames(1);
    }
    ui().PointerUp(0, to);
    Frames(1);
  }
  glm::vec2 Anchored(Object& o) { return o.GetComponent<ui::RectLayout>()->AnchoredPosition(); }

  ProgressBar* bar;
  Object *panel, *sofa, *lamp, *sofaFitting;
  DropZone *sofaZone, *lampZone;
};

TEST_F(DragDropTest, AMissedDropGlidesBackToExactlyItsStartAndCanBeDraggedAgain) {
  const glm::vec2 home = Anchored(*sofa);
  const glm::vec4 homeRect = ui().ScreenRect(*sofa);
  for (Object* target : {static_cast<Object*>(&lampZone->GetObject()), panel}) {
    SCOPED_TRACE(target->name());
    Drag(Centre(*sofa), Centre(*target));
    EXPECT_EQ(sofaZone->GetObject().activeSelf(), true);
    EXPECT_FALSE(sofaFitting->activeSelf());
    EXPECT_FALSE(sofa->GetComponent<ui::Image>()->raycastTarget);  // still on its way home
    RunFor(Draggable::kHomeSec);
    EXPECT_EQ(Anchored(*sofa), home);
    EXPECT_EQ(ui().ScreenRect(*sofa), homeRect);
    EXPECT_TRUE(sofa->GetComponent<ui::Image>()->raycastTarget);
  }
  EXPECT_EQ(lampZone->fieldname, "Sofa");
  EXPECT_EQ(bar->currCount, 0);
  EXPECT_TRUE(lampZone->GetObject().activeSelf());

  // Home again, the picture still fits its own zone.
  Drag(Centre(*sofa), Centre(sofaZone->GetObject()));
  EXPECT_EQ(bar->currCount, 1);
}

TEST_F(DragDropTest, TheRightDropShowsTheFittingWithAShakeAndCountsOnce) {
  const glm::vec2 zoneAt = Centre(sofaZone->GetObject());
  Drag(Centre(*sofa), zoneAt);
  EXPECT_TRUE(sofaFitting->activeSelf());
  EXPECT_FALSE(sofa->activeSelf());
  EXPECT_FALSE(sofaZone->GetObject().activeSelf());
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_TRUE(logs.Contains("DropZone: placed 'Sofa'"));
  RunFor(DropZone::kShakeSec);
  EXPECT_NEAR(sofaFitting->localEulerAngles().y, 30.0f, 1e-3f);  // the shake ends where it began

  // The zone is gone: another picture dropped where it was lands on nothing and flies home.
  Drag(Centre(*lamp), zoneAt);
  RunFor(Draggable::kHomeSec);
  EXPECT_EQ(bar->currCount, 1);
  EXPECT_TRUE(lamp->activeSelf());
}

TEST_F(DragDropTest, ADropOfSomethingThatIsNoItemPictureIsIgnored) {
  // A slider's handle dragged from outside onto the zone: the drop reaches the zone with a drag
  // target that has no Draggable.
  Object* knob = Element("Slider", panel, {0.0f, 0.0f}, {0.0f, 0.0f}, {80.0f, 80.0f}, {100.0f, 60.0f});
  knob->AddComponent<ui::Slider>();
  Frames(1);
  Drag(Centre(*knob), Centre(sofaZone->GetObject()));
  EXPECT_TRUE(logs.Contains("is ignored"));
  EXPECT_TRUE(sofaZone->GetObject().activeSelf());
  EXPECT_FALSE(sofaFitting->activeSelf());
  EXPECT_EQ(bar->currCount, 0);
  EXPECT_EQ(sofaZone->fieldname, "");
}

TEST_F(DragDropTest, TheHandSweepsFiveTimesThenHidesAndLevelcompleteEndsTheLevel) {
  Object& hand = world.CreateObject("Hand", panel);
  sofaZone->hand = &hand;
  sofaZone->AnimateHand();
  struct Row {
    double at;
    int sweeps;
    bool shown;
  };
  const Row rows[] = {{0.5, 0, true}, {1.1, 1, true}, {4.3, 4, true}, {5.3, 5, false}};
  double t = 0;
  for (const Row& r : rows) {
    RunFor(r.at - t);
    t = r.at;
    EXPECT_EQ(sofaZone->handAnimCount, r.sweeps) << r.at;
    EXPECT_EQ(hand.activeSelf(), r.shown) << r.at;
  }
  EXPECT_NEAR(hand.localPosition().x, DropZone::kHandStartX, 1e-3f);

  EXPECT_EQ(bar->currCount, 0);
  sofaZone->Levelcomplete();
  EXPECT_TRUE(game->isCompleted);
}

}  // namespace
}  // namespace bw::game
