// The stand-in for tasks that are not made yet: one item per click of its button, hidden after
// its last item, and a clear log line when there is no bar to count on.
#include "building/StandInTask.h"

#include "flow/ProgressBar.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

class StandIn : public test::GameTest {
 protected:
  /// A level root with its bar (10 items) and a canvas with the stand-in's button.
  void Build(int items, bool withBar = true) {
    world.Service<ui::UiSystem>().SetScreenSize(1280, 720);
    Prefs().Level(1);
    Object& root = world.CreateObject("Level1");
    if (withBar) {
      bar = &root.AddComponent<ProgressBar>();
      bar->totalObjects = 10;
    }
    Object& canvas = world.CreateObject("Canvas", &root);
    canvas.AddComponent<ui::Canvas>();
    button = &world.CreateObject("btnFinishTask", &canvas);
    button->AddComponent<ui::RectLayout>().sizeDelta = {200, 80};
    button->AddComponent<ui::Image>();
    task = &button->AddComponent<StandInTask>();
    task->items = items;
    button->AddComponent<ui::Button>().onClick.push_back(
        *ui::HandlerBinding::Make(*button, "StandInTask", "CountItem"));
    Frames(1);
  }
  /// Clicks the button when it can be reached; false when the click was refused.
  bool Click() {
    const bool ok = world.Service<ui::UiSystem>().Click(*button);
    Frames(1);
    return ok;
  }

  ProgressBar* bar = nullptr;
  Object* button = nullptr;
  StandInTask* task = nullptr;
};

TEST_F(StandIn, CountsOneItemPerClickAndHidesAfterItsLast) {
  struct Case {
    const char* name;
    int items, clicks;
    int counted;  // items on the bar afterwards
    int refused;  // clicks that could not reach the hidden button
  };
  const Case cases[] = {
      {"oneItem", 1, 1, 1, 0},
      {"fewerClicksThanItems", 6, 4, 4, 0},
      {"allItems", 6, 6, 6, 0},
      {"clicksAfterTheLastReachNothing", 3, 5, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.items);
    int refused = 0;
    for (int i = 0; i < c.clicks; ++i) refused += Click() ? 0 : 1;
    EXPECT_EQ(bar->currCount, c.counted);
    EXPECT_EQ(task->counted, c.counted);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(button->activeSelf(), c.counted < c.items);
    world.Destroy(&bar->GetObject());
    Frames(1);
  }
}

TEST_F(StandIn, DirectCallsAfterTheLastItemAndAMissingBarCountNothing) {
  Build(2);
  task->CountItem();
  task->CountItem();
  task->CountItem();  // a script call still reaches the hidden stand-in
  EXPECT_EQ(bar->currCount, 2);
  EXPECT_TRUE(logs.Contains("StandInTask: 'Level1/Canvas/btnFinishTask' has counted its 2 items"));
  world.Destroy(&bar->GetObject());
  Frames(1);

  Build(2, false);
  task->CountItem();
  EXPECT_EQ(task->counted, 0);
  EXPECT_TRUE(button->activeSelf());
  EXPECT_TRUE(logs.Contains("StandInTask: no ProgressBar for 'Level1/Canvas/btnFinishTask'"));
}

}  // namespace
}  // namespace bw::game
