// The travel legs: the owner's hand-offs to the car and the jet ski, the car's and the boat's
// arrivals, the jet ski's check points and the walking follower, each acting once however many
// colliders report the same contact.
#include <gtest/gtest.h>

#include "flow/ProgressBar.h"
#include "machines/Boat.h"
#include "machines/Car.h"
#include "machines/JetSky.h"
#include "machines/Owner.h"
#include "machines/PlayerFollower.h"
#include "platform/core/math.h"
#include "support/level_frame.h"

namespace bw::game {
namespace {

// Calls OnTriggerEnter directly with hand-made colliders, then steps the world and checks driving
// input, camera anchor, briefing text, visible objects and what was destroyed. TravelLeg provides
// the level root and the builders for machines and touching bodies, and OwnerHandOff adds a fully
// wired owner. The owner, car and boat act 1.5 s of game time after the first contact, so tests
// note the time right after it and step up to that moment. Log counts reveal a hand-off that ran
// twice. Walker stands apart, with its own ground, figure and target and no level frame.
class TravelLeg : public test::LevelFrameTest {
 protected:
  void SetUp() override {
    // The level is stored before the frame is built, so code that reads it while starting finds 6.
    Prefs()._level = 6;
    root = &BuildFrame();
  }
  Object& Make(const char* name, bool active = true, Object* parent = nullptr) {
    Object& o = world.CreateObject(name, parent ? parent : root);
    o.SetActive(active);
    return o;
  }
  // A machine with a driving input flag, held still so that it stays where the test puts it.
  Object& Machine(const char* name) {
    Object& m = Make(name);
    m.AddComponent<physics::BoxCollider>().size = {2.0f, 1.0f, 4.0f};
    m.AddComponent<vehicles::Vehicle>();
    // No rigid body is added by hand: Vehicle brings one, so this lookup has to come after it.
    // Kinematic, the body is not moved by forces or gravity.
    m.GetComponent<physics::Rigidbody>()->isKinematic = true;
    return m;
  }
  // A body with a collider at `at`, as a walker, a marker or a zone would touch a trigger.
  physics::Collider& Body(const char* name, glm::vec3 at, const char* tag = nullptr) {
    Object& b = Make(name);
    if (tag) b.SetTag(tag);
    b.SetPosition(at);
    auto& box = b.AddComponent<physics::BoxCollider>();
    // A trigger reports overlaps without pushing, so bodies placed at the same spot do not shove
    // each other away.
    box.isTrigger = true;
    return box;
  }
  bool Driving(Object& m) { return m.GetComponent<vehicles::Vehicle>()->drivingInput; }
  // Counts fade requests through the message logged for each one, since no fade animation is set
  // in this level frame.
  int Blinks() { return logs.Count("GameManager: fadAnimation is not set"); }
  Object* root;
};

// ---- the owner ----------------------------------------------------------------------------------

class OwnerHandOff : public TravelLeg {
 protected:
  void SetUp() override {
    // The base comes first: Make and Machine hang their objects under the root that it creates.
    TravelLeg::SetUp();
    car = &Machine("Car");
    jet = &Machine("JetSki");
    // The driver, arrows, check points and bar start hidden, so finding one active later proves
    // that the hand-off switched it on.
    driver = &Make("Driver", false);
    arrows = &Make("Arrows", false);
    checkPoints = &Make("CheckPoints", false);
    bar = &Make("BarPanel", false);
    ownerObject = &Make("Owner");
    owner = &ownerObject->AddComponent<Owner>();
    owner->car = car;
    owner->driver = driver;
    owner->arrows = arrows;
    owner->jet = jet;
    owner->checkPoints = checkPoints;
    owner->progressBar = bar;
    // The Ref turns null when the object is destroyed, which the raw ownerObject pointer cannot
    // show.
    ownerRef = ownerObject;
    // One frame lets the new components start before the first contact is reported.
    Frames(1);
  }
  Object *car, *jet, *driver, *arrows, *checkPoints, *bar, *ownerObject;
  Owner* owner;
  Ref<Object> ownerRef;
};

TEST_F(OwnerHandOff, TheWalkerHandsOverToTheCarOnceEvenWhenTwoArriveInTheHandOff) {
  auto& walker = Body("Body_3(Clone)", {0, 0, 0});
  auto& second = Body("Body_3(Clone)", {1, 0, 0});
  owner->OnTriggerEnter(walker);
  const double at = world.timeDouble();
  RunFor(0.5);
  // Both calls come 0.5 s into the wait. If either restarted it, the car would get its input at
  // 2.0 s and the check at 1.5 s would fail.
  owner->OnTriggerEnter(second);  // a second walker during the 1.5 s
  owner->OnTriggerEnter(walker);
  EXPECT_FALSE(Driving(*car)) << "nothing before 1.5 s";
  while (world.timeDouble() < at + 1.5 - 1e-9) Frames(1);
  EXPECT_TRUE(Driving(*car));
  EXPECT_TRUE(driver->activeSelf());
  EXPECT_TRUE(arrows->activeSelf());
  EXPECT_EQ(story->text, "Follow arrow and reach to the beach house");
  EXPECT_TRUE(missionPanel->activeSelf());
  // The jet ski's side of the owner must stay untouched: a walker leads to the car only.
  EXPECT_FALSE(Driving(*jet));
  EXPECT_FALSE(checkPoints->activeSelf());
  EXPECT_EQ(camera->anchor.Get(), nullptr) << "the camera is not changed";
  Frames(1);
  EXPECT_EQ(ownerRef.Get(), nullptr) << "the owner is gone";
  // Long enough for a second hand-off, begun at 0.5 s and due at 2.0 s, to show up in the counts
  // below.
  RunFor(3.0);
  EXPECT_EQ(logs.Count("Switch to car"), 1);
  EXPECT_EQ(Blinks(), 1);
  EXPECT_EQ(logs.Count("Briefing: Follow arrow and reach to the beach house"), 1);
}

TEST_F(OwnerHandOff, TheJetMarkerHandsOverToTheJetSkiOnce) {
  auto& marker = Body("Jet", {0, 0, 0});
  // Taken before the contact, because the marker reference itself must not be used once the marker
  // is destroyed.
  Ref<Object> markerRef = &marker.GetObject();
  owner->OnTriggerEnter(marker);
  // No frame has run since the first call, so the marker still exists and can be passed in again.
  owner->OnTriggerEnter(marker);  // two colliders of the marker in one step
  Frames(1);
  EXPECT_EQ(markerRef.Get(), nullptr) << "the marker is removed at once";
  // The same name as the first marker, so only the hand-off already under way can keep the owner
  // from taking it.
  auto& late = Body("Jet", {0, 0, 0});
  Ref<Object> lateRef = &late.GetObject();
  owner->OnTriggerEnter(late);  // another marker during the hand-off
  RunFor(1.5);
  EXPECT_TRUE(Driving(*jet));
  EXPECT_EQ(camera->anchor.Get(), jet);
  EXPECT_EQ(story->text, "Drive to the chec points");
  EXPECT_TRUE(checkPoints->activeSelf());
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FALSE(Driving(*car));
  Frames(1);
  EXPECT_EQ(ownerRef.Get(), nullptr);
  EXPECT_NE(lateRef.Get(), nullptr) << "the late marker is left alone";
  EXPECT_EQ(Blinks(), 1);
  EXPECT_EQ(logs.Count("Briefing: Drive to the chec points"), 1);
}

TEST_F(OwnerHandOff, OtherBodiesStartNothing) {
  // Near misses of the two accepted names: the suffix missing, a trailing space, a lower-case
  // first letter. The match has to be exact.
  for (const char* name : {"Body_3", "Body_3(Clone) ", "jet", "Car"})
    owner->OnTriggerEnter(Body(name, {0, 0, 0}));
  // Longer than the 1.5 s wait, so a hand-off started by mistake would have finished and removed
  // the owner.
  RunFor(2.0);
  EXPECT_NE(ownerRef.Get(), nullptr);
  EXPECT_FALSE(owner->handingOver());
  EXPECT_EQ(Blinks(), 0);
  EXPECT_FALSE(Driving(*car));
}

// ---- the car and the boat -------------------------------------------------------------------------

TEST_F(TravelLeg, TheCarStopsOnceAndShowsTheOwnerAtTheBeachHouse) {
  Object& car = Machine("Car");
  car.GetComponent<vehicles::Vehicle>()->drivingInput = true;
  Object& character = Make("Owner2", false);
  // A child of the hidden character. The camera has to anchor to this point, not to the character
  // itself.
  Object& head = Make("HeadPoint", true, &character);
  auto& script = car.AddComponent<Car>();
  script.character = &character;
  script.charMain = &head;
  AddDestination(*root, {0, 1.5f, 30});
  auto& zone = *destination->GetComponent<physics::Collider>();
  Frames(1);
  script.OnTriggerEnter(zone);  // chassis and front trigger in the same step
  script.OnTriggerEnter(zone);
  const double at = world.timeDouble();
  EXPECT_EQ(car.GetComponent<physics::Rigidbody>()->drag, 200.0f);
  EXPECT_TRUE(Driving(car)) << "the car keeps its driving input; only the drag holds it";
  // This one carries the tag of a real destination, so only the arrival already made can keep the
  // car from using it up.
  auto& second = Body("Destination2", {0, 0, 0}, "Destination");
  Ref<Object> secondRef = &second.GetObject();
  Frames(1);
  EXPECT_EQ(destinationRef.Get(), nullptr);
  script.OnTriggerEnter(second);  // a second zone later: no second arrival
  // The 1e-9 absorbs rounding in the summed frame times; without it a clock at 1.4999999999 would
  // cost one frame more. The character is checked before each step, so showing it early fails too.
  while (world.timeDouble() < at + 1.5 - 1e-9) {
    EXPECT_FALSE(character.activeSelf());
    Frames(1);
  }
  EXPECT_TRUE(character.activeSelf());
  EXPECT_EQ(camera->anchor.Get(), &head);
  EXPECT_EQ(story->text, "Do enjy in Jet Sky");
  RunFor(3.0);
  EXPECT_EQ(Blinks(), 1);
  EXPECT_EQ(logs.Count("Briefing: Do enjy in Jet Sky"), 1);
  EXPECT_NE(secondRef.Get(), nullptr) << "a second zone is left alone";
}

TEST_F(TravelLeg, TheBoatLandsOnceAndReleasesTheLoaderTwoSecondsLater) {
  Object& boat = Machine("Boat");
  boat.GetComponent<vehicles::Vehicle>()->drivingInput = true;
  Object& seat = Make("LoaderSeat", true, &boat);
  Object& loader = Machine("Loader");
  // The loader hangs below the boat through its seat and travels with it until it is released.
  loader.SetParent(&seat);
  Object& berth = Make("BoatBerth");
  berth.SetPosition({20, 0, 66});
  berth.SetRotation(math::Euler({0, 180, 0}));
  Object& path = Make("Path", false);
  auto& script = boat.AddComponent<Boat>();
  script.newPosition = &berth;
  script.path = &path;
  script.loader = &loader;
  auto& zone = Body("LandingZone", {0, 0, 80}, "Destination");
  Frames(1);
  script.OnTriggerEnter(zone);
  script.OnTriggerEnter(zone);
  const double at = world.timeDouble();
  // Unlike the car, which is held by a drag of 200, the boat is placed at its berth and loses its
  // input.
  EXPECT_EQ(boat.GetComponent<physics::Rigidbody>()->drag, 0.0f) << "the boat's drag is not changed";
  // Stops one frame short of the 1.5 s, where the path must still be hidden.
  RunFor(1.5 - 1.0 / 60);
  EXPECT_FALSE(path.activeSelf());
  while (world.timeDouble() < at + 1.5 - 1e-9) Frames(1);
  EXPECT_TRUE(math::Approx(boat.position(), berth.position()));
  EXPECT_TRUE(math::Approx(boat.rotation(), berth.rotation()));
  EXPECT_TRUE(path.activeSelf());
  EXPECT_FALSE(Driving(boat));
  EXPECT_EQ(camera->anchor.Get(), &loader);
  EXPECT_EQ(story->text, "Drive loader to the destination");
  // The camera has moved to the loader, but its input comes only with the release, at 1.5 + 2 =
  // 3.5 s after the contact.
  EXPECT_FALSE(Driving(loader));
  EXPECT_EQ(loader.parent(), &seat) << "still carried";
  while (world.timeDouble() < at + 3.5 - 1e-9) Frames(1);
  EXPECT_TRUE(Driving(loader));
  EXPECT_EQ(loader.parent(), nullptr) << "released, its world pose kept";
  RunFor(3.0);
  EXPECT_EQ(logs.Count("Switch to loader"), 1);
  EXPECT_EQ(Blinks(), 1);
  EXPECT_EQ(logs.Count("Briefing: Drive loader to the destination"), 1);
}

// ---- the jet ski's check points ---------------------------------------------------------------

TEST_F(TravelLeg, EachCheckPointCountsOneItemAndTheEighthCompletesTheLevel) {
  auto& bar = root->AddComponent<ProgressBar>();
  // The image is assigned before the first frame, so the bar has it by the time it starts.
  bar.fillImage = &Make("Fill").AddComponent<ui::Image>();
  Object& jet = Machine("JetSki");
  auto& script = jet.AddComponent<JetSky>();
  Frames(1);
  for (int k = 0; k < 8; ++k) {
    // Each pass makes a new gate, so a count that stands still would mean that a fresh check point
    // was taken for an old one.
    auto& gate = Body("Point", {0, 0, 10.0f * static_cast<float>(k)});
    script.OnTriggerEnter(gate);  // hull and rider in the same step
    // The repeat must not count: after gate 0 the bar reads 1 and not 2, and after gate 7 it reads
    // 8 and not 16.
    script.OnTriggerEnter(gate);
    Frames(1);
    EXPECT_EQ(bar.currCount, k + 1) << "gate " << k;
  }
  script.OnTriggerEnter(Body("Buoy", {0, 0, 0}));
  EXPECT_EQ(bar.currCount, 8) << "only check points named \"Point\" count";
  // Completion is checked after a wait, not in the frame of the eighth gate.
  RunFor(5.0);
  EXPECT_TRUE(game->isCompleted);
}

// ---- the walking follower ----------------------------------------------------------------------

class Walker : public test::GameTest {
 protected:
  // Ground, a figure at the origin facing +X and a target `distance` ahead along +Z.
  void Build(float distance) {
    Object& ground = world.CreateObject("Ground");
    ground.SetPosition({0, -1, 0});
    // A box 2 m thick centred at y = -1 has its top at y = 0, the height the figure walks on.
    ground.AddComponent<physics::BoxCollider>().size = {200, 2, 200};
    figure = &world.CreateObject("Body_3(Clone)");
    // Half the 1.8 m height is 0.9 m, so the capsule starts 0.05 m clear of the ground.
    figure->SetPosition({0, 0.95f, 0});
    // Facing +X with the target along +Z, the figure has to make a quarter turn.
    figure->SetRotation(math::Euler({0, 90, 0}));
    auto& cc = figure->AddComponent<physics::CharacterController>();
    cc.radius = 0.3f;
    cc.height = 1.8f;
    player = &figure->AddComponent<anim::Animation>();
    target = &world.CreateObject("MeetPoint");
    target->SetPosition({0, 0, distance});
    follower = &figure->AddComponent<PlayerFollower>();
    follower->maxForwardSpeed = 0.15f;
    follower->targetPlayer = target;
    follower->Idle.name = "Idle";
    follower->Idle.length = 1;
    follower->Walk.name = "Walk";
    follower->Walk.length = 0.5f;
  }
  // Measured in 3D: the figure's centre is about 0.95 m above the target, so 3.0 m here is about
  // 2.85 m along the ground.
  float Distance() const { return math::Distance(figure->position(), target->position()); }
  Object *figure, *target;
  anim::Animation* player;
  PlayerFollower* follower;
};

TEST_F(Walker, WalksToTheTargetStopsWithinThreeMetresAndNeverWalksAgain) {
  Build(17.0f);
  Frames(2);
  EXPECT_EQ(player->playingClip(), "Idle");
  RunFor(2.0);
  EXPECT_EQ(player->playingClip(), "Walk");
  // 17 - 1.5 * 1.9 = 14.15 m. The half metre of tolerance covers the start and the turn.
  EXPECT_NEAR(Distance(), 17.0f - 1.5f * 1.9f, 0.5f) << "1.5 m/s at a speed factor of 0.15";
  EXPECT_GT(math::Forward(figure->rotation()).z, 0.9f) << "it has turned towards the target";
  // The remaining 11 m or so take about 7.5 s at 1.5 m/s, so 10 s leave time to arrive and stand.
  RunFor(10.0);
  EXPECT_LE(Distance(), 3.0f);
  // The lower bound shows a prompt stop: one frame of walking covers just 0.025 m.
  EXPECT_GT(Distance(), 2.8f);
  EXPECT_TRUE(follower->isNear);
  EXPECT_EQ(player->playingClip(), "Idle");
  // About 13 m away, the target is back at a distance from which the figure walked before, so only
  // the remembered arrival keeps it standing.
  target->SetPosition(target->position() + glm::vec3(0, 0, 10));  // the target moves away
  const glm::vec3 stood = figure->position();
  RunFor(3.0);
  EXPECT_TRUE(math::Approx(figure->position(), stood)) << "arrived for good";
}

TEST_F(Walker, BeyondItsRangeItDoesNothing) {
  Build(25.0f);
  Frames(2);
  const glm::vec3 stood = figure->position();
  RunFor(3.0);
  EXPECT_TRUE(math::Approx(figure->position(), stood));
  EXPECT_EQ(player->playingClip(), "Idle") << "the start clip, unchanged";
  EXPECT_FALSE(follower->isNear);
  EXPECT_FALSE(logs.Contains("InSide Outer IF"));
  // The height adds little, sqrt(25² + 0.95²) = 25.02, so the logged text still begins with 25.0.
  // It proves that the distance was checked and found too far.
  EXPECT_TRUE(logs.Contains("Distance: 25.0"));
}

}  // namespace
}  // namespace bw::game
