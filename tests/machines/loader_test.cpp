// The loader: its load per level, the arrival rule, the unloading sequence with its timings in
// game time, the level-4 hand-off to the excavator, and the mended faults (one unload per
// loader, a clamped sand height, one arrival per zone, every link checked).
#include "machines/Loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "loader_rig.h"

namespace bw::game {
namespace {

using test::kFrame;
// The body tips by -48.523 degrees about x, which reads back as 360 - 48.523 = 311.477.
constexpr float kTippedReadX = 360.0f - 48.523f;  // Euler angles read back in [0, 360)

// The remainder folds the difference into -180 to 180, so angles on both sides of the wrap compare
// as neighbours: 359.9995 against 0 gives -0.0005, inside the default tolerance. Without it, a
// closed body that reads just under 360 would fail a check against 0.
bool NearDeg(float a, float b, float tol = 1e-3f) { return std::abs(std::remainder(a - b, 360.0f)) < tol; }

class LoaderTest : public test::LoaderRig {
 protected:
  // Runs frames until `done` holds (at most `limitSec`), returning the game time it first did.
  double TimeWhen(const std::function<bool()>& done, double limitSec = 15) {
    // The limit is counted in game time, so the clock must be running: at time scale 0 the end
    // would never come and an unmet condition would loop forever. The pause test sets the scale
    // back to 1 before it waits.
    const double end = world.timeDouble() + limitSec;
    while (!done() && world.timeDouble() < end) Frames(1);
    // The condition is evaluated once more here, so it must be a plain read without side effects.
    // A timeout marks the test as failed but still returns, and the caller goes on with the time
    // of the limit.
    EXPECT_TRUE(done()) << "not reached within " << limitSec << " s";
    // The condition is looked at only between frames, so the time can be up to one frame late.
    // That is why the callers allow kFrame plus a small rounding margin.
    return world.timeDouble();
  }
};

// This test does without Build: each case needs a start of its own, because the loader picks its
// load when it starts and not when the level number changes later.
TEST_F(LoaderTest, ShowsTheLoadOfItsLevel) {
  struct Case {
    int level;
    bool sand, furniture, gate;
  };
  for (const Case c : {Case{2, false, false, false}, Case{4, true, false, false}, Case{8, false, true, false},
                       Case{10, false, false, true}, Case{1, false, false, false}}) {
    // The level has to be stored before the first step, which is when the loader reads it.
    Prefs()._level = c.level;
    World w;
    Object& s = w.CreateObject("Sand");
    Object& f = w.CreateObject("Furniture");
    Object& g = w.CreateObject("Gate");
    // All three begin hidden, so one found active afterwards can only have been shown by the
    // loader.
    for (Object* o : {&s, &f, &g}) o->SetActive(false);
    auto& l = w.CreateObject("Loader").AddComponent<Loader>();
    l.loaderSand = &s;
    l.furniture = &f;
    l.gate = &g;
    // One step is enough to start the loader. The links above must be set before it.
    w.Step(kFrame);
    EXPECT_EQ(s.activeSelf(), c.sand) << "level " << c.level;
    EXPECT_EQ(f.activeSelf(), c.furniture) << "level " << c.level;
    EXPECT_EQ(g.activeSelf(), c.gate) << "level " << c.level;
  }
}

struct ArrivalCase {
  int level;
  bool completes;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by its level instead of
// as raw bytes.
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << "level " << c.level; }
class LoaderArrival : public LoaderTest, public testing::WithParamInterface<ArrivalCase> {};

// Each of the four levels gets the same arrival: the zone goes, the drag is raised and the linked
// object appears. Only the completion differs by level.
TEST_P(LoaderArrival, StopsTheLoaderAndCompletesOnlyLevelsTwoAndEight) {
  Build(GetParam().level);
  // Created and linked after Build has already run two frames, so the loader must look at
  // arrivalShows on arrival rather than remember it from its start.
  Object& placeFence = world.CreateObject("PlaceFence");  // level 10's next step, held back till now
  placeFence.SetActive(false);
  script->arrivalShows = &placeFence;
  RunFor(0.5);
  EXPECT_FALSE(placeFence.activeSelf());
  Arrive();  // chassis and cab trigger enter the zone in the same step
  EXPECT_TRUE(placeFence.activeSelf()) << "shown on arrival";
  EXPECT_EQ(destinationRef.Get(), nullptr) << "the zone is used up";
  EXPECT_EQ(loader->GetComponent<physics::Rigidbody>()->drag, Loader::kArrivalDrag);
  EXPECT_EQ(game->isCompleted, GetParam().completes);
  // An exact count, because two colliders enter in one step and a completion for each of them
  // would log the line twice.
  EXPECT_EQ(logs.Count("Level Complete Fun"), GetParam().completes ? 1 : 0);
  // A second without an unload call: on level 4 too, arriving by itself must not start the blink
  // or the hand-off.
  RunFor(1);
  EXPECT_TRUE(loader->activeSelf());
  EXPECT_FALSE(fade->activeSelf()) << "no blink, no hand-off";
}
INSTANTIATE_TEST_SUITE_P(Levels, LoaderArrival,
                         testing::Values(ArrivalCase{2, true}, ArrivalCase{8, true}, ArrivalCase{4, false},
                                         ArrivalCase{10, false}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

TEST_F(LoaderTest, AZoneReportedTwiceInOneStepActsOnce) {
  Build(8);
  world.Destroy(&game->GetObject());  // nothing to complete: each act logs a line instead
  // Lets the destruction take effect, so that the loader finds no GameManager when the contacts
  // come.
  Frames(1);
  // The same collider serves both calls below. No frame runs between them, so the second contact
  // reaches the loader before the step is over, and the loader itself has to know that the zone is
  // used up.
  auto* box = destination->GetComponent<physics::Collider>();
  script->OnTriggerEnter(*box);  // as the cab's and the chassis's colliders would, in one step
  script->OnTriggerEnter(*box);
  EXPECT_EQ(logs.Count("Loader: no GameManager in the scene to report the arrival to"), 1);
}

// The zone keeps its place and its trigger and loses only its tag, so this shows that the tag
// decides. The surviving zone, the zero drag and the open level each rule out one part of the
// arrival.
TEST_F(LoaderTest, ContactsOtherThanTheDestinationAreIgnored) {
  Build(2);
  destination->SetTag("Untagged");
  Arrive();
  RunFor(0.5);
  EXPECT_NE(destinationRef.Get(), nullptr);
  EXPECT_EQ(loader->GetComponent<physics::Rigidbody>()->drag, 0.0f);
  EXPECT_FALSE(game->isCompleted);
}

// Follows the whole cycle by its visible signs, each wait starting where the last one ended: 3 s
// to tip, 1.5 s to empty, 3 s to close and 2.5 s to the hand-off, 10 s in all.
TEST_F(LoaderTest, LevelFourUnloadsAndHandsOverToTheExcavatorOnTime) {
  Build(4);
  // The later wait for the sand to vanish would be met at once if it had never been shown.
  ASSERT_TRUE(sand->activeSelf());
  const double start = world.timeDouble();
  script->UnloadLoader();  // between frames, as a button click in the coming frame would
  EXPECT_EQ(script->unloadState(), Loader::Unload::Unloading);
  // At once: the loader stands on its unloading place, the effects start.
  EXPECT_NEAR(glm::distance(loader->position(), standPoint->position()), 0.0f, 1e-4f);
  EXPECT_TRUE(NearDeg(loader->eulerAngles().y, 90.0f));
  EXPECT_TRUE(groundSand->activeSelf());
  EXPECT_TRUE(particles->activeSelf());

  const double tipped = TimeWhen([&] { return NearDeg(BodyX(), kTippedReadX); });
  EXPECT_NEAR(tipped - start, Loader::kTurnSec, kFrame + 1e-6);
  // Opening turns the door about z, from 0 to 113, while y reads 270 both open and shut. The z
  // checks get a wider tolerance than the default.
  EXPECT_TRUE(NearDeg(DoorEuler().y, 270.0f) && NearDeg(DoorEuler().z, 113.0f, 0.05f))
      << "the tailgate is open";
  // The rig starts the heap at scale 0.05, so a scale of 1 here means it grew during the tipping.
  EXPECT_NEAR(groundSand->localScale().x, 1.0f, 1e-3f) << "the ground heap has grown";
  EXPECT_NEAR(sand->localScale().x, 0.0f, 1e-3f) << "the load has gone from the body";
  // The load has shrunk to nothing but stays active until the emptying time is over, which gives
  // the next wait its sign.
  EXPECT_TRUE(sand->activeSelf() && particles->activeSelf());

  const double emptied = TimeWhen([&] { return !sand->activeSelf(); });
  EXPECT_NEAR(emptied - tipped, Loader::kEmptySec, kFrame + 1e-6);
  EXPECT_FALSE(particles->activeSelf()) << "load and effect go together";
  EXPECT_FALSE(fade->activeSelf());

  // The fade screen switching on marks the end of the closing, so it serves as the clock for this
  // stage.
  const double closed = TimeWhen([&] { return fade->activeSelf(); });
  EXPECT_NEAR(closed - emptied, Loader::kTurnSec, kFrame + 1e-6);
  EXPECT_TRUE(NearDeg(BodyX(), 0.0f)) << "the blink comes with the closed body";
  EXPECT_TRUE(NearDeg(DoorEuler().z, 0.0f, 0.05f) && NearDeg(DoorEuler().y, 270.0f));
  EXPECT_EQ(script->unloadState(), Loader::Unload::Done);

  // The hand-off: everything in one frame, none of it a frame before.
  while (world.timeDouble() < closed + Loader::kHandOffSec - kFrame - 1e-9) {
    // An ASSERT, so that a hand-off that comes too early ends the test on that frame instead of
    // failing again on each later one. The 1e-9 in the loop condition keeps rounding in the summed
    // time from adding a frame, which would run past the last moment before the hand-off.
    ASSERT_FALSE(controls->activeSelf());
    ASSERT_TRUE(loader->activeSelf());
    Frames(1);
  }
  EXPECT_FALSE(controls->activeSelf()) << "one frame before 2.5 s";
  EXPECT_NE(story->text, "Load gravel into Mixture");
  Frames(1);
  EXPECT_NEAR(world.timeDouble() - closed, Loader::kHandOffSec, kFrame + 1e-6);
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_EQ(story->text, "Load gravel into Mixture");
  EXPECT_TRUE(missionPanel->activeSelf());
  EXPECT_FALSE(loader->activeSelf()) << "the loader goes at the same moment";
  EXPECT_EQ(camera->anchor.Get(), excavator);
  EXPECT_FALSE(vehicle->drivingInput);
  EXPECT_TRUE(excavatorVehicle->drivingInput);
  EXPECT_TRUE(fade->activeSelf()) << "still inside the 4-second fade";
  // The stages add up to 10 s. Each can end a little late on a frame boundary, hence three frames
  // of slack for the whole.
  EXPECT_NEAR(world.timeDouble() - start, 3 + 1.5 + 3 + 2.5, 3 * kFrame);
  RunFor(3);
  EXPECT_EQ(logs.Count("Briefing: Load gravel into Mixture"), 1) << "one hand-off";
}

// Stops the clock 1 s into the 3 s tip. Body, door and heap must all hold still, since a part
// driven by real time would run ahead and be out of step after the resume.
TEST_F(LoaderTest, APauseFreezesTheWholeUnloadingAndTheResumePlaysItOut) {
  Build(4);
  const double start = world.timeDouble();
  script->UnloadLoader();
  RunFor(1.0);
  const float body = BodyX();
  const float door = DoorEuler().z;
  const float heap = groundSand->localScale().x;
  world.SetTimeScale(0.0f);
  Frames(300);  // 5 s of real time, none of game time
  EXPECT_TRUE(NearDeg(BodyX(), body)) << "the body waits with the rest";
  EXPECT_TRUE(NearDeg(DoorEuler().z, door));
  // Compared exactly, as no game time has passed and the heap must not have moved even by
  // rounding.
  EXPECT_EQ(groundSand->localScale().x, heap);
  world.SetTimeScale(1.0f);
  const double tipped = TimeWhen([&] { return NearDeg(BodyX(), kTippedReadX); });
  EXPECT_NEAR(tipped - start, Loader::kTurnSec, kFrame + 1e-6) << "game time, as without the pause";
  EXPECT_TRUE(NearDeg(DoorEuler().z, 113.0f, 0.05f)) << "the tailgate opens fully";
  const double handOff = TimeWhen([&] { return controls->activeSelf(); });
  EXPECT_NEAR(handOff - start, 3 + 1.5 + 3 + 2.5, 3 * kFrame);
}

class LoaderOutsideLevelFour : public LoaderTest, public testing::WithParamInterface<int> {};

// Levels 2 and 8 run the same tip, wait and close, and everything that belongs to level 4 must
// stay as it was.
TEST_P(LoaderOutsideLevelFour, TheBodyTipsAndClosesWithNothingElse) {
  Build(GetParam());
  const glm::vec3 where = loader->position();
  const bool sandShown = sand->activeSelf();
  script->UnloadLoader();
  RunFor(Loader::kTurnSec);
  EXPECT_TRUE(NearDeg(BodyX(), kTippedReadX));
  EXPECT_TRUE(NearDeg(DoorEuler().z, 113.0f, 0.05f));
  // The extra frame makes sure the closing has ended, wherever the frame boundaries fall.
  RunFor(Loader::kEmptySec + Loader::kTurnSec + kFrame);
  EXPECT_TRUE(NearDeg(BodyX(), 0.0f));
  EXPECT_TRUE(NearDeg(DoorEuler().z, 0.0f, 0.05f));
  EXPECT_EQ(script->unloadState(), Loader::Unload::Done);
  RunFor(Loader::kHandOffSec + 1);
  const glm::vec3 now = loader->position();
  // The level-4 place is about 10.5 m from where the loader starts, (15, 15.5) against (24, 10),
  // so 0.1 m leaves room for slight settling and still catches the move. Height is left out.
  EXPECT_LT(glm::distance(glm::vec2(now.x, now.z), glm::vec2(where.x, where.z)), 0.1f)
      << "not moved to the level-4 place";
  EXPECT_FALSE(groundSand->activeSelf());
  EXPECT_FALSE(particles->activeSelf());
  EXPECT_EQ(sand->activeSelf(), sandShown);
  EXPECT_NEAR(sand->localScale().x, 1.0f, 1e-6f);
  EXPECT_FALSE(fade->activeSelf()) << "no blink";
  EXPECT_FALSE(controls->activeSelf()) << "no hand-off";
  EXPECT_TRUE(loader->activeSelf());
}
INSTANTIATE_TEST_SUITE_P(Levels, LoaderOutsideLevelFour, testing::Values(2, 8),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

struct SecondCall {
  const char* name;
  double after;  // seconds after the first call
  const char* expectLog;
};
void PrintTo(const SecondCall& c, std::ostream* os) { *os << c.name; }
class LoaderUnloadOnce : public LoaderTest, public testing::WithParamInterface<SecondCall> {};

TEST_P(LoaderUnloadOnce, ASecondCallIsIgnoredWithALine) {
  Build(2);
  const double start = world.timeDouble();
  script->UnloadLoader();
  RunFor(GetParam().after);
  script->UnloadLoader();
  EXPECT_EQ(logs.Count(GetParam().expectLog), 1);
  // Only the call at 1 s comes before the body is fully tipped. In the other cases that moment has
  // passed, so there is nothing left to time.
  if (GetParam().after < Loader::kTurnSec) {
    const double tipped = TimeWhen([&] { return NearDeg(BodyX(), kTippedReadX); });
    EXPECT_NEAR(tipped - start, Loader::kTurnSec, kFrame + 1e-6) << "the first cycle keeps its timing";
  }
  // Long enough for the first cycle to finish in each case, as it takes 3 + 1.5 + 3 = 7.5 s from
  // its start.
  RunFor(9);
  EXPECT_TRUE(NearDeg(BodyX(), 0.0f)) << "closed, and no second tip";
  EXPECT_EQ(script->unloadState(), Loader::Unload::Done);
}
INSTANTIATE_TEST_SUITE_P(
    Moments, LoaderUnloadOnce,
    testing::Values(SecondCall{"whileTipping", 1.0, "UnloadLoader ignored: it is unloading"},
                    SecondCall{"whileEmptying", 3.5, "UnloadLoader ignored: it is unloading"},
                    SecondCall{"afterClosing", 8.0, "UnloadLoader ignored: it has unloaded already"}),
    [](const auto& info) { return std::string(info.param.name); });

// Notches up are added first, then the one lowering is taken off, and the result must stay within
// 0 and kSandFullY. A negative lowering raises the sand: 0 - (-1) is +1, which is cut to full.
TEST_F(LoaderTest, SandHeightStaysBetweenEmptyAndFull) {
  struct Case {
    const char* name;
    int ups;
    float down;  // NAN: no LoaderSandDown call
    float expect;
  };
  const Case cases[] = {
      {"oneNotch", 1, NAN, Loader::kSandNotch},
      {"fullAfterFiftyNotches", 50, NAN, Loader::kSandFullY},
      {"neverAboveFull", 60, NAN, Loader::kSandFullY},
      {"neverBelowEmpty", 0, 0.1f, 0.0f},
      {"downFromThreeNotches", 3, 0.01f, 3 * Loader::kSandNotch - 0.01f},
      {"negativeDownStopsAtFull", 0, -1.0f, Loader::kSandFullY},
  };
  Build(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets only the wanted height. The sand object stays where the previous case left it and
    // glides from there.
    script->sandYValue = 0.0f;
    for (int i = 0; i < c.ups; ++i) script->LoaderSandUp();
    // NaN equals nothing, not even itself, so the marker for "no call" has to be tested with
    // isnan.
    if (!std::isnan(c.down)) script->LoaderSandDown(c.down);
    EXPECT_NEAR(script->sandYValue, c.expect, 1e-5f);
    RunFor(Loader::kSandMoveSec);
    EXPECT_NEAR(sand->localPosition().y, c.expect, 1e-5f) << "the sand has glided there";
  }
  // NaN compares false with both limits, so clamping alone would not stop it. The last row of the
  // table leaves the sand full, and the check below relies on that height being unchanged; a new
  // last row would need to end there too.
  script->LoaderSandDown(NAN);
  EXPECT_EQ(logs.Count("LoaderSandDown(NaN) ignored"), 1);
  EXPECT_NEAR(script->sandYValue, Loader::kSandFullY, 1e-5f);
}

// The pointer to member lets one test body clear a different link in each case, and the name is
// what the log line must contain.
struct MissingLink {
  const char* field;
  Ref<Object> Loader::*member;
};
void PrintTo(const MissingLink& c, std::ostream* os) { *os << c.field; }
class LoaderMissingLink : public LoaderTest, public testing::WithParamInterface<MissingLink> {};

// The link is cleared after Build, so the loader has started with everything in place and meets
// the gap only while unloading.
TEST_P(LoaderMissingLink, IsNamedAndTheSequenceGoesOn) {
  Build(4);
  (script->*GetParam().member).Reset();
  script->UnloadLoader();
  // One second more than the 10 s that the full sequence takes.
  RunFor(11);
  // At least once, not exactly once, because a link may be needed by more than one step.
  EXPECT_GE(logs.Count("Loader on 'Level/Loader': " + std::string(GetParam().field) +
                       " is not set; that step is skipped"),
            1);
  EXPECT_FALSE(loader->activeSelf()) << "the hand-off still happens";
  EXPECT_EQ(story->text, "Load gravel into Mixture");
}
// These are the links that the level-4 unloading uses. The gate and the furniture are shown on
// other levels and are not in the list.
INSTANTIATE_TEST_SUITE_P(Fields, LoaderMissingLink,
                         testing::Values(MissingLink{"trailer", &Loader::trailer},
                                         MissingLink{"trailerDoor", &Loader::trailerDoor},
                                         MissingLink{"loaderSand", &Loader::loaderSand},
                                         MissingLink{"unloadParticles", &Loader::unloadParticles},
                                         MissingLink{"level4NewPos", &Loader::level4NewPos},
                                         MissingLink{"level4GroundSand", &Loader::level4GroundSand},
                                         MissingLink{"excvator", &Loader::excvator},
                                         MissingLink{"excvatorControls", &Loader::excvatorControls}),
                         [](const auto& info) { return std::string(info.param.field); });

}  // namespace
}  // namespace bw::game
