// The objective panel: the current task follows the briefing's sentence, its "n of N" comes from
// the task's own counter (of every kind), a rise shows "+1" briefly, the edge arrow points to the
// destination, and the content check refuses tasks that could never work.
#include "flow/ObjectivePanel.h"

#include "building/Counter.h"
#include "flow/HandlingFirstLevel.h"
#include "flow/MissionAI.h"
#include "flow/ProgressBar.h"
#include "machines/ExcavatorControl.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

class Objectives : public test::GameTest {
 protected:
  Objectives() {
    root = &world.CreateObject("Level2");
    mission = &root->AddComponent<MissionAI>();
    mission->txtStory = &world.CreateObject("Story", root).AddComponent<ui::Text>();
    Object& holder = world.CreateObject("Panel");
    panel = &holder.AddComponent<ObjectivePanel>();
    for (auto [field, name] : {std::pair{&panel->txtTask, "Task"},
                               {&panel->txtCount, "Count"},
                               {&panel->txtTime, "Time"},
                               {&panel->txtPlusOne, "PlusOne"}})
      *field = &world.CreateObject(name, &holder).AddComponent<ui::Text>();
    Frames(1);  // started
  }
  ObjectiveTask& AddTask(const std::string& sentence, Object* counter, const std::string& noun = "") {
    auto& t = world.CreateObject("Task", root).AddComponent<ObjectiveTask>();
    t.sentence = sentence;
    t.counter = counter;
    t.countNoun = noun;
    return t;
  }
  void Say(const std::string& sentence) {
    mission->txtStory->text = sentence;
    Frames(1);
  }
  bool Shown(const Ref<ui::Text>& t) const { return t->GetObject().activeSelf(); }
  // A camera at the origin looking along +Z, and the panel's arrow on a canvas covering the screen.
  Object& MakeArrow() {
    world.CreateObject("Camera").AddComponent<render::Camera>();
    Object& screen = world.CreateObject("Screen");
    screen.AddComponent<ui::Canvas>();
    auto& full = screen.AddComponent<ui::RectLayout>();
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};
    Object& arrow = world.CreateObject("EdgeArrow", &screen);
    panel->edgeArrow = &arrow.AddComponent<ui::RectLayout>();
    arrow.AddComponent<ui::Image>();
    return arrow;
  }

  Object* root = nullptr;
  MissionAI* mission = nullptr;
  ObjectivePanel* panel = nullptr;
};

// Every kind of counter the levels use, read through the task: the panel shows the sentence
// and "n of N", a rise shows "+1" for a while, and the first count of a task shows none.
TEST_F(Objectives, TheCountComesFromTheTaskItselfForEveryKindOfCounter) {
  struct Case {
    const char* kind;
    std::function<void(Object&)> make;      // adds the counter at its start value
    std::function<void(Object&)> countOne;  // what the task does for one item
    const char* noun;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"progress bar",
       [](Object& o) {
         auto& bar = o.AddComponent<ProgressBar>();
         bar.totalObjects = 12;
         bar.currCount = 2;
       },
       [](Object& o) { o.GetComponent<ProgressBar>()->currCount += 1; }, "pillars", "2 of 12 pillars",
       "3 of 12 pillars"},
      {"bar without a total", [](Object& o) { o.AddComponent<ProgressBar>().currCount = 4; },
       [](Object& o) { o.GetComponent<ProgressBar>()->currCount += 1; }, "", "4", "5"},
      {"wall courses",
       [](Object& o) {
         auto& counter = o.AddComponent<Counter>();
         counter.lines.resize(5);
       },
       [](Object& o) { o.GetComponent<Counter>()->lineCount += 1; }, "courses", "0 of 5 courses",
       "1 of 5 courses"},
      {"excavator scoops", [](Object& o) { o.AddComponent<ExcavatorControl>().heapsFilled = 1; },
       [](Object& o) { o.GetComponent<ExcavatorControl>()->heapsFilled += 1; }, "scoops", "1 of 3 scoops",
       "2 of 3 scoops"},
  };
  for (const Case& c : cases) {
    Object& counter = world.CreateObject(c.kind, root);
    counter.SetActive(false);  // configured before it starts, as a scene load does
    c.make(counter);
    AddTask(std::string("Task with ") + c.kind, &counter, c.noun);
    Say(std::string("Task with ") + c.kind);
    EXPECT_EQ(panel->txtTask->text, std::string("Task with ") + c.kind);
    EXPECT_TRUE(Shown(panel->txtCount)) << c.kind;
    EXPECT_EQ(panel->txtCount->text, c.before) << c.kind;
    Frames(1);
    EXPECT_FALSE(Shown(panel->txtPlusOne)) << c.kind << ": the first count is no rise";
    c.countOne(counter);
    Frames(1);
    EXPECT_EQ(panel->txtCount->text, c.after) << c.kind;
    EXPECT_TRUE(Shown(panel->txtPlusOne)) << c.kind;
    EXPECT_EQ(panel->txtPlusOne->text, "+1");
    RunFor(panel->plusOneSec + 0.05);
    EXPECT_FALSE(Shown(panel->txtPlusOne)) << c.kind << ": gone after a while";
  }
}

// The task follows the briefing: a sentence without a task shows alone, and a sentence that
// moves to another task of the same counter (the wall's next course) keeps the "+1" of the
// count that changed with it.
TEST_F(Objectives, TheCurrentTaskFollowsTheBriefingSentence) {
  Object& wall = world.CreateObject("Wall", root);
  wall.AddComponent<Counter>().lines.resize(4);
  AddTask("Place bricks now", &wall, "courses");
  AddTask("Place Cement now", &wall, "courses");
  mission->levelStory = "Drive the mixer to the building site";
  Frames(1);
  EXPECT_EQ(panel->txtTask->text, "Drive the mixer to the building site") << "the level's sentence at first";
  EXPECT_FALSE(Shown(panel->txtCount));
  EXPECT_EQ(panel->CurrentTask(), nullptr);
  Say("Place bricks now");
  EXPECT_EQ(panel->txtCount->text, "0 of 4 courses");
  wall.GetComponent<Counter>()->lineCount = 1;
  Say("Place Cement now");
  EXPECT_EQ(panel->txtTask->text, "Place Cement now");
  EXPECT_EQ(panel->txtCount->text, "1 of 4 courses");
  EXPECT_TRUE(Shown(panel->txtPlusOne));
  Say("Something else entirely");
  EXPECT_FALSE(Shown(panel->txtCount));
}

// Level 1's opening conversation puts its speech panels where the objective panel sits: the
// panel gives way while they are up and comes back once the conversation is over.
TEST_F(Objectives, ThePanelGivesWayWhileTheOpeningConversationIsUp) {
  auto& story = world.CreateObject("Story", root).AddComponent<HandlingFirstLevel>();
  Object& speech = world.CreateObject("conversationalPanel", root);
  story.conversationalPanel = &speech;
  Say("Drive the wooden pillars to the building site");
  const auto* group = panel->GetObject().GetComponent<ui::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->alpha, 0.0f) << "hidden during the conversation";
  speech.SetActive(false);
  Frames(1);
  EXPECT_EQ(group->alpha, 1.0f) << "back once the speech panel is gone";
  EXPECT_EQ(panel->txtTask->text, "Drive the wooden pillars to the building site");
}

TEST(ObjectiveArrow, PointsFromTheEdgeWhileTheDestinationIsOffScreenAndDownAtItWhileItIsFar) {
  using Place = ObjectivePanel::ArrowPlace;
  const float tanHalf = 0.5f, aspect = 16.0f / 9.0f, farM = 40.0f;
  struct Case {
    const char* what;
    glm::vec3 inCamera;
    Place::Kind kind;
    int index;  // of 16, counter-clockwise from right
  };
  const Case cases[] = {
      {"ahead and near", {0, 0, 20}, Place::None, 0},
      {"ahead but far", {10, 0, 60}, Place::Over, 12},
      {"off to the right", {50, 0, 20}, Place::Edge, 0},
      {"off to the left and up", {-40, 40, 10}, Place::Edge, 6},
      {"behind on the left", {-10, 0, -20}, Place::Edge, 8},
      {"dead behind", {0, 0, -30}, Place::Edge, 12},
      {"below the view", {0, -50, 10}, Place::Edge, 12},
  };
  for (const Case& c : cases) {
    const Place place = ObjectivePanel::PlaceArrow(c.inCamera, tanHalf, aspect, farM);
    EXPECT_EQ(place.kind, c.kind) << c.what;
    if (place.kind == Place::None) continue;
    EXPECT_NEAR(glm::length(place.direction), 1.0f, 1e-5f) << c.what;
    EXPECT_EQ(ObjectivePanel::ArrowIndex(place.direction), c.index) << c.what;
  }
  const Place far = ObjectivePanel::PlaceArrow({10, 0, 60}, tanHalf, aspect, farM);
  EXPECT_NEAR(far.ndc.x, 10.0f / (60 * tanHalf * aspect), 1e-5f) << "hangs over the target";
  EXPECT_NEAR(far.ndc.y, 0.0f, 1e-5f);
}

// In the level: the arrow follows the current task's destination through the active camera,
// and goes when the task has none or its zone is gone (reached).
TEST_F(Objectives, TheArrowPointsToTheCurrentTasksDestinationUntilItIsGone) {
  Object& arrowObject = MakeArrow();
  auto& image = *arrowObject.GetComponent<ui::Image>();
  Object& zone = world.CreateObject("Destination", root);
  zone.SetPosition({200.0f, 0.0f, 10.0f});  // far off to the right of the view
  AddTask("Drive to the site", nullptr).target = &zone;
  AddTask("Dig", nullptr);
  Say("Drive to the site");
  EXPECT_TRUE(arrowObject.activeSelf());
  EXPECT_EQ(image.sprite, "ui_arrow_0");
  EXPECT_GT(panel->edgeArrow->AnchoredPosition().x, 0.0f) << "on the right edge";
  Say("Dig");
  EXPECT_FALSE(arrowObject.activeSelf()) << "a task without a destination";
  Say("Drive to the site");
  EXPECT_TRUE(arrowObject.activeSelf());
  world.Destroy(&zone);
  Frames(2);
  EXPECT_FALSE(arrowObject.activeSelf()) << "the zone was reached and removed";
}

// Zones taken in any order (level 6's gates): the arrow points to the nearest one still there.
TEST_F(Objectives, TheArrowPointsToTheNearestZoneOfAGroupWhileAnyIsLeft) {
  Object& arrowObject = MakeArrow();
  auto& image = *arrowObject.GetComponent<ui::Image>();
  Object& gates = world.CreateObject("CheckPoints", root);
  Object& right = world.CreateObject("Point", &gates);
  right.SetPosition({200.0f, 0.0f, 10.0f});
  Object& left = world.CreateObject("Point", &gates);
  left.SetPosition({-60.0f, 0.0f, 10.0f});
  Object& hidden = world.CreateObject("Point", &gates);
  hidden.SetPosition({-5.0f, 0.0f, 10.0f});
  hidden.SetActive(false);  // not in play: never pointed to
  AddTask("Drive to the chec points", nullptr).nearestOf = &gates;
  Say("Drive to the chec points");
  EXPECT_EQ(image.sprite, "ui_arrow_8") << "the nearer one, on the left";
  world.Destroy(&left);
  Frames(2);
  EXPECT_EQ(image.sprite, "ui_arrow_0") << "then the one on the right";
  world.Destroy(&right);
  Frames(2);
  EXPECT_FALSE(arrowObject.activeSelf()) << "every gate taken";
}

// What `beachworks check` refuses in a task, each with the field and the reason.
TEST_F(Objectives, TheCheckRefusesTasksThatCouldNeverWork) {
  Object& plain = world.CreateObject("Plain", root);
  Object& bar = world.CreateObject("Bar", root);
  bar.AddComponent<ProgressBar>();
  struct Case {
    const char* what;
    std::function<void(ObjectiveTask&)> spoil;
    const char* field;
    const char* reason;  // part of it
  };
  const Case cases[] = {
      {"no sentence", [](ObjectiveTask& t) { t.sentence.clear(); }, "sentence", "is empty"},
      {"a counter that counts nothing", [&](ObjectiveTask& t) { t.counter = &plain; }, "counter",
       "'Level2/Plain' counts nothing"},
      {"a noun without a counter",
       [](ObjectiveTask& t) {
         t.counter = nullptr;
         t.countNoun = "gates";
       },
       "countNoun", "no counter is set"},
      {"a negative distance", [](ObjectiveTask& t) { t.arrowFarM = -1.0f; }, "arrowFarM", "not a distance"},
      {"the task as its own target", [](ObjectiveTask& t) { t.target = &t.GetObject(); }, "target",
       "is the task itself"},
      {"a group beside a target",
       [&](ObjectiveTask& t) {
         t.target = &plain;
         t.nearestOf = &bar;
       },
       "nearestOf", "beside a target"},
      {"a sentence used twice", [](ObjectiveTask& t) { t.sentence = "Dig sand and fill the loader"; },
       "sentence", "also the sentence of 'Level2/Task'"},
  };
  AddTask("Dig sand and fill the loader", &bar, "scoops");
  for (const Case& c : cases) {
    ObjectiveTask& t = AddTask("A task of its own", &bar);
    std::vector<scenes::LoadChecked::Problem> problems;
    t.CheckLoaded(world, problems);
    EXPECT_TRUE(problems.empty()) << c.what << ": a good task first";
    c.spoil(t);
    problems.clear();
    t.CheckLoaded(world, problems);
    ASSERT_EQ(problems.size(), 1u) << c.what;
    EXPECT_EQ(problems[0].field, c.field) << c.what;
    EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << c.what << ": " << problems[0].reason;
    world.Destroy(&t.GetObject());
    Frames(1);
  }
}

}  // namespace
}  // namespace bw::game
