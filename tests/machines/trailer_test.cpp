// The truck with trailer: its load per level, the arrival rule, and the level-4 hand-off to the
// tower crane with its timings in game time.
#include "machines/Trailer.h"

#include <gtest/gtest.h>

#include "support/level_frame.h"

namespace bw::game {
namespace {

class TruckLevel : public test::LevelFrameTest {
 protected:
  // Builds the truck, its links, the zone and the level frame; the level is read at start.
  void Build(int level) {
    Prefs()._level = level;
    Object& levelRoot = BuildFrame();

    auto link = [&](const char* name, bool active) {
      Object& o = world.CreateObject(name, &levelRoot);
      o.SetActive(active);
      return &o;
    };
    pillars = link("woodPillars", false);
    base = link("woodBase", false);
    bar = link("progressBar", false);
    craneControls = link("towerCranControls", false);
    driveControls = link("driveControlse", true);
    active = link("activeObjects", false);

    truck = &world.CreateObject("Truck", &levelRoot);
    body = &truck->AddComponent<physics::Rigidbody>();
    body->isKinematic = true;
    for (float z : {-2.0f, 2.0f}) {  // cab and bed: two colliders of one body
      Object& part = world.CreateObject(z < 0 ? "Bed" : "Cab", truck);
      part.SetLocalPosition({0.0f, 1.0f, z});
      part.AddComponent<physics::BoxCollider>().size = {2.0f, 2.0f, 3.0f};
    }
    trailer = &truck->AddComponent<Trailer>();
    trailer->woodPillars = pillars;
    trailer->woodBase = base;
    trailer->progressBar = bar;
    trailer->towerCranControls = craneControls;
    trailer->driveControlse = driveControls;
    trailer->activeObjects = active;

    AddDestination(levelRoot, {0.0f, 1.5f, 30.0f});
    Frames(2);
  }
  // Puts the truck inside the zone: both its colliders enter in the same physics step.
  void Arrive() { arrivedAt = ArriveAt(*truck, {0.0f, 0.0f, 30.0f}); }
  Object *pillars, *base, *bar, *craneControls, *driveControls, *active, *truck;
  physics::Rigidbody* body;
  Trailer* trailer;
  double arrivedAt = 0;
};

TEST_F(TruckLevel, ShowsTheLoadOfItsLevel) {
  struct Case {
    int level;
    bool pillars, base;
  };
  for (const Case c : {Case{1, true, false}, Case{3, true, false}, Case{4, false, true},
                       Case{2, false, false}, Case{10, false, false}}) {
    Prefs()._level = c.level;
    World w;
    Object& p = w.CreateObject("Pillars");
    Object& b = w.CreateObject("Base");
    p.SetActive(false);
    b.SetActive(false);
    auto& t = w.CreateObject("Truck").AddComponent<Trailer>();
    t.woodPillars = &p;
    t.woodBase = &b;
    w.Step(1.0 / 60);
    EXPECT_EQ(p.activeSelf(), c.pillars) << "level " << c.level;
    EXPECT_EQ(b.activeSelf(), c.base) << "level " << c.level;
  }
}

TEST_F(TruckLevel, LevelOneArrivalStopsTheTruckAndCompletesOnceForBothColliders) {
  Build(1);
  Arrive();
  EXPECT_EQ(destinationRef.Get(), nullptr) << "the zone is used up";
  EXPECT_EQ(body->drag, 200.0f);
  EXPECT_TRUE(game->isCompleted);
  EXPECT_EQ(logs.Count("Level Complete Fun"), 1);
  EXPECT_FALSE(fade->activeSelf()) << "no fade in level 1";
}

TEST_F(TruckLevel, OtherLevelsOnlyStopTheTruck) {
  Build(3);
  Arrive();
  EXPECT_EQ(destinationRef.Get(), nullptr);
  EXPECT_EQ(body->drag, 200.0f);
  EXPECT_FALSE(game->isCompleted);
  RunFor(2);
  EXPECT_TRUE(truck->activeSelf());
  EXPECT_FALSE(craneControls->activeSelf());
}

TEST_F(TruckLevel, ContactsOtherThanTheDestinationAreIgnored) {
  Build(1);
  destination->SetTag("Untagged");
  Arrive();
  EXPECT_NE(destinationRef.Get(), nullptr);
  EXPECT_EQ(body->drag, 0.0f);
  EXPECT_FALSE(game->isCompleted);
}

TEST_F(TruckLevel, LevelFourHandsOverToTheCraneOneAndAHalfSecondsLater) {
  Build(4);
  Arrive();
  EXPECT_TRUE(fade->activeSelf()) << "the fade starts on arrival";
  EXPECT_FALSE(game->isCompleted);
  // State just before and at the hand-off, in game time after the arrival.
  while (world.timeDouble() < arrivedAt + 1.5 - 1.0 / 60 - 1e-9) {
    EXPECT_TRUE(truck->activeSelf());
    EXPECT_FALSE(craneControls->activeSelf());
    Frames(1);
  }
  EXPECT_FALSE(craneControls->activeSelf()) << "one frame before 1.5 s";
  Frames(1);
  EXPECT_NEAR(world.timeDouble() - arrivedAt, 1.5, 1.0 / 60 + 1e-6);
  EXPECT_TRUE(craneControls->activeSelf());
  EXPECT_FALSE(driveControls->activeSelf());
  EXPECT_TRUE(active->activeSelf());
  EXPECT_EQ(story->text, "Pick base parts and place on highlighted area");
  EXPECT_TRUE(missionPanel->activeSelf());
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FALSE(truck->activeSelf()) << "the truck goes at the same moment";
  EXPECT_TRUE(fade->activeSelf()) << "still inside the 4-second fade";
  RunFor(3);
  EXPECT_EQ(logs.Count("Briefing: Pick base parts and place on highlighted area"), 1) << "one hand-off";
  EXPECT_FALSE(fade->activeSelf());
}

}  // namespace
}  // namespace bw::game

namespace bw::game {
namespace {

TEST_F(TruckLevel, AZoneReportedTwiceInOneStepHandsOverOnce) {
  Build(4);
  auto* box = destination->GetComponent<physics::Collider>();
  trailer->OnTriggerEnter(*box);  // as the cab's and the bed's colliders would, in one step
  trailer->OnTriggerEnter(*box);
  EXPECT_EQ(logs.Count("GameManager: fadAnimation is not set"), 1) << "one fade asked for";
  RunFor(2);
  EXPECT_EQ(logs.Count("Briefing: Pick base parts and place on highlighted area"), 1);
  EXPECT_FALSE(truck->activeSelf());
}

}  // namespace
}  // namespace bw::game
