// The level setup and the briefing: start points, the first player's driving input per level,
// the slide in and out.
#include "flow/MissionAI.h"

#include "platform/core/math.h"
#include "platform/time/time.h"
#include "support/game_fixture.h"

namespace bw::game {
namespace {

// Stands in for a drivable vehicle: the level frame reaches its flag by name.
class FakeVehicle : public Component {
  BW_CLASS(FakeVehicle)
 public:
  bool drivingInput = false;
};
// The name registered here is the one the flag is looked up by, so it has to stay the same as the
// level code expects.
void FakeVehicle::Describe(reflect::ClassBuilder<FakeVehicle>& c) {
  c.Field("drivingInput", &FakeVehicle::drivingInput);
}

class LevelSetup : public test::GameTest {
 protected:
  struct Rig {
    MissionAI* ai;
    Object* truck;
    Object* start;
  };
  // The root stays inactive until every reference is set, so MissionAI starts with a complete
  // setup, and the frame at the end lets that setup run. The start pose is away from the origin
  // and turned by 90 degrees, which makes a truck that was never moved easy to tell apart.
  Rig Build(int level, bool configuredFlag = false, bool withStart = true) {
    Prefs()._level = level;
    Prefs().Save();
    Object& root = world.CreateObject("Level" + std::to_string(level));
    root.SetActive(false);
    auto& ai = root.AddComponent<MissionAI>();
    Object& truck = world.CreateObject("Truck", &root);
    truck.SetActive(false);
    truck.AddComponent<FakeVehicle>().drivingInput = configuredFlag;
    Object& start = world.CreateObject("Start", &root);
    start.SetPosition({-60, 0, -14});
    start.SetEulerAngles({0, 90, 0});
    Object& panel = world.CreateObject("missionPanel", &root);
    Object& child = world.CreateObject("panelChild", &panel);
    child.SetLocalPosition({0, MissionAI::kHiddenY, 0});
    panel.SetActive(false);
    ai.firstPlayer = &truck;
    if (withStart) ai.firstPlayerPosition = &start;
    ai.missionPanel = &panel;
    ai.panelChild = &child;
    ai.txtStory = &world.CreateObject("txtStory", &child).AddComponent<ui::Text>();
    ai.levelStory = "Sentence of level " + std::to_string(level);
    root.SetActive(true);
    Frames(1);
    return {&ai, &truck, &start};
  }
};

TEST_F(LevelSetup, FirstPlayerFlagAndBriefingPerLevel) {
  struct Case {
    int level;
    bool configured;
    bool expectFlag;
    bool expectCarried;  // parented to its start point
  };
  // Each configured value is chosen to make a change visible: most levels begin with false and
  // must end with true, while level 8 begins with true and must end with false. Level 6 runs with
  // both values, since a single run could not tell keeping the flag from setting it.
  const Case cases[] =
      {
          {1, false, true, false},  {2, false, true, false},
          {4, false, true, false},  {5, false, true, false},
          {6, false, false, false},  // keeps its configured value
          {6, true, true, false},   {7, false, true, false},
          {8, true, false, true},  // rides on its start point, not drivable
          {9, false, true, false},  {10, false, true, false},
      };
  for (const Case& c : cases) {
    // Removes the previous case's objects first; level 6 comes twice and would otherwise leave two
    // roots of the same name. Pointers in an earlier Rig must not be used after this.
    world.UnloadScenes();
    logs.Clear();
    Rig rig = Build(c.level, c.configured);
    EXPECT_EQ(rig.truck->GetComponent<FakeVehicle>()->drivingInput, c.expectFlag) << "level " << c.level;
    EXPECT_EQ(rig.truck->parent() == rig.start, c.expectCarried) << "level " << c.level;
    EXPECT_TRUE(rig.truck->activeSelf());
    EXPECT_TRUE(math::Approx(rig.truck->position(), glm::vec3(-60, 0, -14))) << "level " << c.level;
    EXPECT_TRUE(math::Approx(rig.truck->rotation(), rig.start->rotation()));
    EXPECT_EQ(rig.ai->txtStory->text, "Sentence of level " + std::to_string(c.level));
    EXPECT_TRUE(logs.Contains("Briefing: Sentence of level " + std::to_string(c.level)));
    EXPECT_TRUE(rig.ai->missionPanel->activeSelf());
  }
}

TEST_F(LevelSetup, MissingStartPointKeepsTheScenePoseAndSaysWhy) {
  Rig rig = Build(1, false, false);
  // Without a start point the truck stays at the origin, where Build created it, instead of moving
  // to (-60, 0, -14).
  EXPECT_EQ(rig.truck->position(), glm::vec3(0));
  EXPECT_TRUE(logs.Contains("MissionAI: firstPlayerPosition is not set; 'Truck' keeps its scene pose"));
}

TEST_F(LevelSetup, BriefingSlidesInAndOutAndAShowDuringTheHideSlideWins) {
  Rig rig = Build(3);
  RunFor(0.5);
  EXPECT_FLOAT_EQ(rig.ai->panelChild->localPosition().y, 0.0f);
  Time::SetTimeScale(0.5f);  // closing restores the time scale
  rig.ai->HideBriefening();
  // Checked before another frame runs: the time scale returns at the call itself, not at the end
  // of the slide.
  EXPECT_EQ(Time::timeScale(), 1.0f);
  RunFor(0.5);
  EXPECT_FALSE(rig.ai->missionPanel->activeSelf());
  EXPECT_FLOAT_EQ(rig.ai->panelChild->localPosition().y, MissionAI::kHiddenY);

  rig.ai->ShowBriefening();
  RunFor(0.5);
  rig.ai->HideBriefening();
  RunFor(0.25);              // the hide slide is half way
  rig.ai->ShowBriefening();  // a new task arrives
  // A full second outlasts what was left of the interrupted hide slide. If its ending were still
  // pending, it would switch the panel off within this time and the checks below would fail.
  RunFor(1.0);
  EXPECT_TRUE(rig.ai->missionPanel->activeSelf());
  EXPECT_FLOAT_EQ(rig.ai->panelChild->localPosition().y, 0.0f);
}

}  // namespace
}  // namespace bw::game
