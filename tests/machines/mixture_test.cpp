// The mixer truck: the drum, what each level shows at start, the arrival and the level-5
// worker hand-off with its timings, parking with the pulsing button, the pour, the pump
// hand-off, and the mended faults (an unset drive panel is skipped, the bar shows with the
// hand-off, one pour per truck).
#include "machines/Mixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flow/ProgressBar.h"
#include "platform/time/time.h"
#include "support/angles.h"
#include "support/level_frame.h"

namespace bw::game {
namespace {

using test::kFrame;

// Build makes the whole scene and must come first in a test. A test then either drives the truck
// into the zone with Arrive or calls the mixer's methods directly, steps frames, and reads the
// scene's state back.
class MixerLevel : public test::LevelFrameTest {
 protected:
  // The truck, every link it has, a zone 30 m ahead, the level frame, and the level's bar with
  // its panel. `withDrivePanel` false leaves MissionAI.driveControls unset.
  void Build(int level, bool withDrivePanel = true) {
    // The level is stored before the scene is built and stepped, so whatever reads it at start
    // sees the level under test.
    Prefs()._level = level;
    Object& root = BuildFrame();
    auto make = [&](const char* name, bool active, Object* parent = nullptr) {
      Object& o = world.CreateObject(name, parent ? parent : &root);
      o.SetActive(active);
      return &o;
    };
    barPanel = make("BarPanel", true);
    bar = &root.AddComponent<ProgressBar>();
    bar->progressBar = barPanel;
    drivePanel = make("DrivePanel", true);
    // The panel object exists either way; only the link is left out. That lets a test check that
    // an unlinked panel is not touched.
    if (withDrivePanel) mission->driveControls = drivePanel;

    truck = make("Mixer", true);
    body = &truck->AddComponent<physics::Rigidbody>();
    body->isKinematic = true;
    // The boxes span z -3.5 to -0.5 and 0.5 to 3.5, so they leave a 1 m gap and the two ends can
    // each report a contact with the same zone.
    for (float z : {-2.0f, 2.0f}) {  // drum end and cab: two colliders of one body
      Object& part = world.CreateObject(z < 0 ? "Back" : "Cab", truck);
      part.SetLocalPosition({0.0f, 1.0f, z});
      part.AddComponent<physics::BoxCollider>().size = {2.0f, 2.0f, 3.0f};
    }
    drum = make("Drum", true, truck);
    button = make("btnUnlod", true);
    particles = make("FillingParticles", false, truck);
    controls = make("MixerControls", false);
    thrower = make("Thrower", false, truck);
    concrete = make("Concrete", true);
    hide = make("RouteArrows", true);
    active = make("WallTask", false);
    mortar = make("Mortar", true);
    // The start height must differ from kMortarY, or the hand-off test could not tell that the
    // mortar has moved into place.
    mortar->SetLocalPosition({0.0f, -0.6f, 0.0f});
    park = make("NewPosition", true);
    // The two parking poses lie well apart from each other and from the zone at z 30, so the
    // truck's position shows which step moved it.
    park->SetPosition({-8.0f, 0.0f, -16.0f});
    park->SetEulerAngles({0.0f, 90.0f, 0.0f});
    pumpPose = make("Level7NewPosition", true);
    pumpPose->SetPosition({-15.0f, 0.0f, -13.0f});
    hopper = make("Hopper", true);
    view = make("CamFollwPart", true);
    pumpPanel = make("PumpPanel", false);

    mixer = &truck->AddComponent<Mixture>();
    mixer->rotatePart = drum;
    mixer->btnUnlod = button;
    mixer->fillingParticles = particles;
    mixer->controls = controls;
    mixer->thrower = thrower;
    mixer->fillingConcrete = concrete;
    mixer->hideObjects = hide;
    mixer->activeObjects = active;
    mixer->progressBar = barPanel;
    mixer->upComingObject = mortar;
    mixer->newPosition = park;
    mixer->level7NewPosition = pumpPose;
    mixer->pumpFillingObject = hopper;
    mixer->camFollwPart = view;
    mixer->pumpControls = pumpPanel;

    AddDestination(root, {0.0f, 1.5f, 30.0f});
    // The mixer starts within these frames; level 5's bar, for one, is already hidden when Build
    // returns.
    Frames(2);
  }
  // Keeps the game time of the arrival, so RunUntil can measure from the contact itself however
  // many frames ArriveAt has run.
  void Arrive() { arrivedAt = ArriveAt(*truck, {0.0f, 0.0f, 30.0f}); }
  // Runs frames until `seconds` of game time after `from`.
  void RunUntil(double from, double seconds) {
    while (world.timeDouble() < from + seconds - 1e-9) Frames(1);
  }

  // These pointers are unset until Build has run. The objects belong to the world, so a pointer is
  // stale once its object or component is destroyed.
  ProgressBar* bar;
  physics::Rigidbody* body;
  Mixture* mixer;
  Object *barPanel, *drivePanel, *truck, *drum, *button, *particles, *controls, *thrower, *concrete;
  Object *hide, *active, *mortar, *park, *pumpPose, *hopper, *view, *pumpPanel;
  double arrivedAt = 0;
};

TEST_F(MixerLevel, TheDrumTurnsFiftyDegreesASecondAboutItsOwnX) {
  Build(1);
  // The yaw points the drum's own X along world -Z, so a turn about the world's X instead would
  // move the axle and fail the last check.
  drum->SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
  const glm::vec3 up0 = drum->up();
  RunFor(0.6);  // 36 frames: 30 degrees
  // The dot product of two unit vectors is the cosine of the angle between them: 50 x 0.6 = 30
  // degrees, so about 0.866. It would be the same for a turn the other way.
  EXPECT_NEAR(glm::dot(up0, drum->up()), std::cos(glm::radians(30.0f)), 1e-4f);
  EXPECT_NEAR(drum->right().z, -1.0f, 1e-4f) << "the axle (its own X) stays where it was";
}

TEST_F(MixerLevel, WhatEachLevelShowsAtStart) {
  struct Case {
    int level;
    bool thrower, particles;
  };
  for (const Case c :
       {Case{4, true, false}, Case{9, false, true}, Case{5, false, false}, Case{7, false, false}}) {
    Prefs()._level = c.level;
    // A new world for each case gives a new Mixture that starts with the level just stored. Only
    // two links are set, so start must also get by without the others.
    World w;
    Object& t = w.CreateObject("Thrower");
    Object& p = w.CreateObject("Particles");
    // Both are switched off first, so an active one after the step can only have been switched on
    // by the mixer's start.
    t.SetActive(false);
    p.SetActive(false);
    auto& m = w.CreateObject("Mixer").AddComponent<Mixture>();
    m.thrower = &t;
    m.fillingParticles = &p;
    w.Step(kFrame);
    EXPECT_EQ(t.activeSelf(), c.thrower) << "level " << c.level;
    EXPECT_EQ(p.activeSelf(), c.particles) << "level " << c.level;
  }
}

class MixerArrival : public MixerLevel, public testing::WithParamInterface<int> {};

TEST_P(MixerArrival, OutsideLevelFiveOnlyStopsTheTruck) {
  Build(GetParam());
  Arrive();
  EXPECT_EQ(destinationRef.Get(), nullptr) << "the zone is used up";
  EXPECT_EQ(body->drag, Mixture::kArrivalDrag);
  // Two seconds go past the 1.5 s at which level 5 hands over, so a hand-off here would have shown
  // and not merely be late.
  RunFor(2);
  EXPECT_FALSE(fade->activeSelf()) << "no blink";
  EXPECT_FALSE(active->activeSelf()) << "no hand-off";
  EXPECT_FALSE(logs.Contains("Siwtch to worker"));
}
INSTANTIATE_TEST_SUITE_P(Levels, MixerArrival, testing::Values(4, 7, 9),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

TEST_F(MixerLevel, ContactsOtherThanTheDestinationAreIgnored) {
  Build(5);
  // Only the tag changes. The level is still 5, where an accepted arrival has the most effects, so
  // the tag alone must stop them.
  destination->SetTag("Untagged");
  Arrive();
  RunFor(2);
  EXPECT_NE(destinationRef.Get(), nullptr);
  EXPECT_EQ(body->drag, 0.0f);
  EXPECT_FALSE(active->activeSelf());
}

TEST_F(MixerLevel, LevelFiveHandsOverToTheWorkerOnTime) {
  Build(5);
  EXPECT_FALSE(barPanel->activeSelf()) << "level 5's bar is hidden at the start";
  Arrive();
  EXPECT_TRUE(fade->activeSelf()) << "the screen blinks on arrival";
  EXPECT_EQ(logs.Count("Siwtch to worker"), 1);
  // At 60 frames a second 1.5 s is 90 frames, and this stops after 89. The small tolerance in
  // RunUntil keeps rounding in the summed time from adding a frame, which would spoil the checks
  // on either side of the deadline.
  RunUntil(arrivedAt, 1.5 - kFrame);
  EXPECT_FALSE(active->activeSelf()) << "one frame before 1.5 s";
  EXPECT_FALSE(barPanel->activeSelf());
  Frames(1);
  EXPECT_FALSE(drivePanel->activeSelf());
  EXPECT_FALSE(hide->activeSelf());
  EXPECT_TRUE(active->activeSelf());
  EXPECT_EQ(story->text, "Place cement and then bricks to make wall");
  EXPECT_EQ(logs.Count("Briefing: Place cement and then bricks to make wall"), 1);
  EXPECT_TRUE(barPanel->activeSelf()) << "the bar comes with the wall task";
  EXPECT_TRUE(particles->activeSelf()) << "mortar pours into the tub";
  EXPECT_NEAR(glm::distance(truck->position(), park->position()), 0.0f, 1e-4f);
  EXPECT_TRUE(test::SameAngle(truck->eulerAngles().y, 90.0f));
  // Counted from the hand-off at 1.5 s, so this stops one frame before 4.5 s after the arrival,
  // when the mortar must be in place.
  RunFor(3.0 - kFrame);
  EXPECT_NE(mortar->localPosition().y, Mixture::kMortarY);
  EXPECT_TRUE(particles->activeSelf());
  Frames(1);
  EXPECT_FLOAT_EQ(mortar->localPosition().y, Mixture::kMortarY);
  EXPECT_FALSE(particles->activeSelf()) << "the pour into the tub ends with the mortar in";
  EXPECT_EQ(logs.Count("Show hand animation"), 1);
  // The hand-off leaves level 5 open; it is the finished pour that completes it, as MixerPour
  // checks.
  EXPECT_FALSE(game->isCompleted);
}

// A missing link costs only its own step: the mixer logs it and the rest of the hand-off still
// comes at 1.5 s.
TEST_F(MixerLevel, WithoutADrivePanelTheWallTaskStillAppears) {
  Build(5, /*withDrivePanel=*/false);
  Arrive();
  RunFor(1.5);
  EXPECT_TRUE(logs.Contains("Mixture: the level has no driveControls to hide; that step is skipped"));
  EXPECT_TRUE(drivePanel->activeSelf()) << "not the level's panel: left alone";
  EXPECT_TRUE(active->activeSelf());
  EXPECT_EQ(story->text, "Place cement and then bricks to make wall");
  EXPECT_TRUE(barPanel->activeSelf());
  EXPECT_TRUE(particles->activeSelf());
}

// Stands for the truck's two colliders meeting the zone together. No frame runs between the calls,
// so the mixer must remember the first contact itself and cannot count on a later frame having
// removed the zone.
TEST_F(MixerLevel, AZoneReportedTwiceInOneStepHandsOverOnce) {
  Build(5);
  auto* box = destination->GetComponent<physics::Collider>();
  mixer->OnTriggerEnter(*box);
  mixer->OnTriggerEnter(*box);
  RunFor(2);
  EXPECT_EQ(logs.Count("Siwtch to worker"), 1);
  EXPECT_EQ(logs.Count("Briefing: Place cement and then bricks to make wall"), 1);
}

TEST_F(MixerLevel, ParkingShowsThePanelAndPulsesTheButtonOnceASecond) {
  Build(7);
  mixer->ParkMixture();
  mixer->ParkMixture();  // a second park must not start a second pulse
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_NEAR(glm::distance(truck->position(), park->position()), 0.0f, 1e-4f);
  EXPECT_EQ(story->text, "Press button to fill area");
  RunFor(0.5);
  EXPECT_NEAR(button->localScale().x, Mixture::kPulseScale, 1e-4f);
  RunFor(0.5);
  EXPECT_NEAR(button->localScale().x, 1.0f, 1e-4f);
  // One pulse shrinks for half a second and grows back for the next half. At 1.25 s the second
  // pulse is a quarter through, so the scale lies strictly between the two ends, which shows a
  // gradual change and not a jump.
  RunFor(0.25);
  const float shrinking = button->localScale().x;
  EXPECT_LT(shrinking, 1.0f);
  EXPECT_GT(shrinking, Mixture::kPulseScale);
  // The waits add up to 0.5 + 0.5 + 0.25 + 9.25 = 10.5 s: ten whole pulses and a half, so the
  // button is at its smallest again.
  RunFor(9.25);
  EXPECT_NEAR(button->localScale().x, Mixture::kPulseScale, 1e-4f) << "still pulsing 10.5 s on";
}

// `completes` tells whether the end of the pour also completes the level, which is so for level 5
// but not for 7 and 9.
struct PourCase {
  int level;
  bool completes;
};
class MixerPour : public MixerLevel, public testing::WithParamInterface<PourCase> {};

TEST_P(MixerPour, TurnsTheDrumThenPoursForTwentySeconds) {
  Build(GetParam().level);
  particles->SetActive(false);  // level 9 starts pouring into the pump's hopper
  const double start = world.timeDouble();
  mixer->UnloadMixture();  // between frames, as a click in the coming frame would
  EXPECT_FALSE(button->activeSelf()) << "hidden the moment it is pressed";
  RunUntil(start, 2.0 - kFrame);
  EXPECT_FALSE(particles->activeSelf());
  Frames(1);
  EXPECT_TRUE(particles->activeSelf()) << "the pour starts when the drum is turned";
  // Two seconds of drum turning and twenty of pouring end at 22 s. The concrete comes down to
  // kConcreteY from above, so one frame earlier it must still be higher.
  RunUntil(start, 22.0 - kFrame);
  EXPECT_GT(concrete->localPosition().y, Mixture::kConcreteY);
  EXPECT_FALSE(game->isCompleted);
  Frames(1);
  EXPECT_FLOAT_EQ(concrete->localPosition().y, Mixture::kConcreteY);
  EXPECT_EQ(mixer->pourState(), Mixture::Pour::Done);
  EXPECT_EQ(game->isCompleted, GetParam().completes);
}
INSTANTIATE_TEST_SUITE_P(Levels, MixerPour,
                         testing::Values(PourCase{5, true}, PourCase{7, false}, PourCase{9, false}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

TEST_F(MixerLevel, TheDrumReachesItsPourPoseAndAPourRunsOnce) {
  Build(7);
  // From here on the fixture's `mixer` pointer is stale, so the test works through `m`. The frame
  // lets the removal take effect before the replacement is added.
  world.Destroy(truck->GetComponent<Mixture>());  // no spinning: the pose alone
  Frames(1);
  auto& m = truck->AddComponent<Mixture>();
  m.rotatePart = drum;
  m.btnUnlod = button;
  m.fillingParticles = particles;
  m.fillingConcrete = concrete;
  // Called before the new component has had a frame, so its idle spin has not yet moved the drum
  // from its rest pose.
  m.UnloadMixture();
  RunFor(2.0);
  const glm::vec3 e = drum->localEulerAngles();
  EXPECT_TRUE(test::SameAngle(e.x, 0.0f) && test::SameAngle(e.y, 270.0f) && test::SameAngle(e.z, 40.0f))
      << e.x << " " << e.y << " " << e.z;
  m.UnloadMixture();
  EXPECT_EQ(logs.Count("UnloadMixture ignored: it is pouring"), 1);
  RunFor(20.0);
  // By now 22 s have passed. The refusal gives another reason than at 2 s, so the mixer tells a
  // running pour from a finished one.
  m.UnloadMixture();
  EXPECT_EQ(logs.Count("UnloadMixture ignored: it has poured already"), 1);
}

// The steps follow one another: the move at 1.5 s, the blink 5 s later at 6.5 s, and the pump's
// panel 1.5 s after that at 8 s. The second call must not start a second run of them.
TEST_F(MixerLevel, PumpHandOffStepsInGameTime) {
  Build(7);
  const double start = world.timeDouble();
  mixer->SwitchToPump();
  mixer->SwitchToPump();
  EXPECT_EQ(logs.Count("SwitchToPump ignored: the pump has it already"), 1);
  RunUntil(start, 1.5);
  EXPECT_NEAR(glm::distance(truck->position(), pumpPose->position()), 0.0f, 1e-4f);
  EXPECT_EQ(camera->anchor.Get(), hopper);
  EXPECT_TRUE(particles->activeSelf());
  // The screen must be clear here, or the blink expected at 6.5 s could be one left over from
  // earlier.
  EXPECT_FALSE(fade->activeSelf());
  RunUntil(start, 6.5 - kFrame);
  EXPECT_FALSE(fade->activeSelf());
  Frames(1);
  EXPECT_TRUE(fade->activeSelf()) << "the blink 5 s into the pour";
  RunUntil(start, 8.0 - kFrame);
  EXPECT_FALSE(pumpPanel->activeSelf());
  Frames(1);
  EXPECT_TRUE(pumpPanel->activeSelf());
  EXPECT_EQ(camera->anchor.Get(), view);
  EXPECT_EQ(story->text, "Press button to operate filling machinary");
  EXPECT_TRUE(particles->activeSelf()) << "the truck keeps feeding the pump";
}

TEST_F(MixerLevel, TimedStepsHoldAtTimeScaleZero) {
  Build(5);
  Arrive();
  Time::SetTimeScale(0.0f);
  // Counts frames and not seconds, because game time stands still at scale zero and RunUntil would
  // never return.
  Frames(300);  // five seconds of real time
  EXPECT_FALSE(active->activeSelf());
  // The scale is not tied to this test's world, so it has to be put back. A failed EXPECT does not
  // leave the test, so this line is still reached.
  Time::SetTimeScale(1.0f);
  RunFor(1.5);
  EXPECT_TRUE(active->activeSelf());
}

}  // namespace
}  // namespace bw::game
