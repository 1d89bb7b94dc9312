// The tower crane: slewing, trolley and rope against their limits, the hook following the
// rope's end, the hold buttons and the pick-up pause.
#include <gtest/gtest.h>

#include "support/angles.h"

#include <cmath>

#include "crane_rig.h"
#include "platform/ui/ui.h"

namespace bw::game {
namespace {

using test::CraneRig;

// Degrees compared on the circle, so 359.8 and -0.2 are the same angle.
using test::SameAngle;

// Drives the crane controller directly through its command fields and press handlers, then through
// real buttons, and compares angles, lengths and positions after a known number of physics steps.
// A test first runs Begin, the frame without a physics step, then sets commands and calls Steps;
// each step of 0.02 s slews 0.4 degrees, runs the trolley 0.1 m and changes the rope by 0.05 m.
// The rig's objects are shared by all rounds of a looped test, so those loops restore angle,
// length and held buttons themselves. The button tests send pointer events to the UI and step once
// before reading the command.
struct SlewCase {
  const char* name;
  float startDeg;
  int command;
  float minDeg, maxDeg;
  float expectDeg;
};
class CraneSlew : public CraneRig, public ::testing::WithParamInterface<SlewCase> {};

// The limit is compared with the angle as it was before the step, so a step that begins just
// inside may end outside: 44.8 is below 45 and moves to 45.2, while 45.2 is already past it and
// holds.
TEST_P(CraneSlew, StepsOnlyInsideLimitsTestedOnTheAngleBeforeTheStep) {
  const SlewCase& c = GetParam();
  crane->minRotatePart = c.minDeg;
  crane->maxRotatePart = c.maxDeg;
  slew->SetLocalEulerAngles({0.0f, c.startDeg, 0.0f});
  Begin();
  crane->StateRotatPart = c.command;
  Steps(1);
  EXPECT_TRUE(SameAngle(SlewDeg(), c.expectDeg));
  // Nothing is expected of the stored reading when the command is 0 or 2.
  if (c.command == 1 || c.command == -1) {
    EXPECT_TRUE(SameAngle(crane->angle, c.startDeg)) << "angle keeps the reading before the step";
    // The reading is folded into the range above -180 up to 180, which lets a negative lower limit
    // work: 329 reads as -31, already below -30, so a downward command holds.
    EXPECT_LE(crane->angle, 180.0f);
    EXPECT_GT(crane->angle, -180.0f);
  }
}

// The last argument builds each test's name from the case's name, so those must stay unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CraneSlew,
                         ::testing::Values(SlewCase{"upInRange", 10, +1, -30, 45, 10.4f},
                                           SlewCase{"downInRange", 10, -1, -30, 45, 9.6f},
                                           SlewCase{"upAtLimitHolds", 45.2f, +1, -30, 45, 45.2f},
                                           SlewCase{"upJustBelowOvershoots", 44.8f, +1, -30, 45, 45.2f},
                                           SlewCase{"downThroughZeroReadsBackHigh", 0.2f, -1, -30, 45,
                                                    359.8f},
                                           // 359.8 is read as -0.2: below a lower limit of -0.1, so it holds.
                                           SlewCase{"highAngleCountsNegative", 359.8f, -1, -0.1f, 45, 359.8f},
                                           SlewCase{"highAngleMovesUp", 359.8f, +1, -0.1f, 45, 0.2f},
                                           SlewCase{"downBelowLowerHolds", 329, -1, -30, 45, 329},
                                           SlewCase{"noCommandStill", 10, 0, -30, 45, 10},
                                           SlewCase{"otherValuesAreNoCommand", 10, 2, -30, 45, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TrolleyCase {
  const char* name;
  float startZ;
  int command;
  float expectZ;
};
class CraneTrolley : public CraneRig, public ::testing::WithParamInterface<TrolleyCase> {};

// As with slewing, the end is tested before the step. 55.85 still passes and lands on 55.95, and
// 4.05 passes to 3.95, so the trolley can come to rest slightly beyond either end.
TEST_P(CraneTrolley, RunsFiveMetresASecondBetweenItsEnds) {
  const TrolleyCase& c = GetParam();
  trolley->SetLocalPosition({0.0f, 11.0f, c.startZ});
  slew->SetLocalEulerAngles({0.0f, 30.0f, 0.0f});  // the trolley runs along the jib, whatever its heading
  Begin();
  crane->StateScroll = c.command;
  Steps(1);
  EXPECT_NEAR(TrolleyZ(), c.expectZ, 1e-4f);
  // With the jib at 30 degrees, a move along the world's Z axis would show up as a sideways shift
  // in the trolley's local X.
  EXPECT_NEAR(trolley->localPosition().x, 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CraneTrolley,
                         ::testing::Values(TrolleyCase{"forward", 10, +1, 10.1f},
                                           TrolleyCase{"back", 20, -1, 19.9f},
                                           TrolleyCase{"atOuterEndHolds", 55.86f, +1, 55.86f},
                                           TrolleyCase{"justInsideOuterEndPasses", 55.85f, +1, 55.95f},
                                           TrolleyCase{"atInnerEndHolds", 4, -1, 4},
                                           TrolleyCase{"justOutsideInnerEndPasses", 4.05f, -1, 3.95f},
                                           TrolleyCase{"awayFromInnerEnd", 4, +1, 4.1f},
                                           TrolleyCase{"noCommandStill", 20, 0, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards against a trolley limit that leaves the whole step early: slewing and rope must still
// move while the trolley is held.
TEST_F(CraneRig, ATrolleyHeldAtItsEndStopsOnlyItself) {
  struct Case {
    float startZ;
    int command;
  };
  for (const Case c : {Case{4.0f, -1}, Case{55.86f, +1}}) {
    trolley->SetLocalPosition({0.0f, 11.0f, c.startZ});
    slew->SetLocalEulerAngles({0.0f, 10.0f, 0.0f});
    crane->yAxis = 9.0f;
    // The crane may start only once, so the second round reuses the running world and just puts
    // the parts back.
    if (world.frameCount() == 0) Begin();
    crane->StateScroll = c.command;
    crane->StateRotatPart = +1;
    crane->DownPointerDown();
    Steps(1);
    EXPECT_NEAR(TrolleyZ(), c.startZ, 1e-5f);
    EXPECT_TRUE(SameAngle(SlewDeg(), 10.4f)) << "the jib slews in the same step";
    EXPECT_NEAR(crane->yAxis, 8.95f, 1e-5f) << "the rope moves in the same step";
    // Without this release the hold would carry over into the next round.
    crane->DownPointerUp();
  }
}

// Runs the rope until a step no longer changes its length, then checks both the number of steps
// and the final length. Shortening from 9 to about 0.1 takes 178 steps of 0.05; lengthening to
// 10.65 takes 33.
TEST_F(CraneRig, RopeRunsBetweenItsLimitsFromTheStartLength) {
  struct Case {
    const char* press;
    int expectSteps;
    float expectLength;
  };
  for (const Case c : {Case{"down", 178, 0.09998f}, Case{"up", 33, 10.65f}}) {
    crane->yAxis = 9.0f;
    // Length is held in yAxis and written to the rope's scale, so both are put back to 9 for the
    // second round.
    rope->SetLocalScale({0.2f, 9.0f, 0.2f});
    if (world.frameCount() == 0) Begin();
    const bool down = std::string(c.press) == "down";
    down ? crane->DownPointerDown() : crane->UpPointerDown();
    Steps(1);
    EXPECT_NEAR(crane->yAxis, down ? 8.95f : 9.05f, 1e-5f) << c.press << ": the first step";
    int steps = 1;
    // Starting from -1, which no rope length equals, makes the loop run at least once. The cap of
    // 1000 ends the test even if the rope never stops.
    for (float before = -1; before != crane->yAxis && steps < 1000; ++steps) {
      before = crane->yAxis;
      Steps(1);
    }
    // The loop's last pass is the one that moved nothing, and the step made before the loop did
    // move; subtracting one therefore leaves exactly the steps that moved.
    EXPECT_EQ(steps - 1, c.expectSteps) << c.press;
    EXPECT_NEAR(crane->yAxis, c.expectLength, 2e-3f) << c.press;
    EXPECT_EQ(rope->localScale(), glm::vec3(0.2f, crane->yAxis, 0.2f)) << "only the Y scale is written";
    down ? crane->DownPointerUp() : crane->UpPointerUp();
  }
}

// Within a step the hook is placed first and the trolley and rope move afterwards, so the hook
// stands where the rope's end was one step earlier.
TEST_F(CraneRig, HookAndCabTrailTheirPointsByOneStep) {
  Begin();
  EXPECT_EQ(rope->localScale().y, 9.0f) << "the configured rope is left alone until a rope step";
  crane->StateScroll = +1;
  crane->UpPointerDown();
  const glm::vec3 endBefore = end->position();
  Steps(1);
  EXPECT_LT(glm::distance(hook->position(), endBefore), 1e-4f) << "moved before this step's motions";
  EXPECT_NEAR(hook->position().y, 2.0f, 1e-4f) << "a rope of 9 from 11 m hangs the hook at 2 m";
  // Nothing slews here, so the seat stays put and the cab sits exactly on it.
  EXPECT_LT(glm::distance(cab->position(), seat->position()), 1e-4f);
  const glm::vec3 endAfterOne = end->position();
  Steps(1);
  EXPECT_LT(glm::distance(hook->position(), endAfterOne), 1e-4f);
}

TEST_F(CraneRig, RopeButtonsHeldTogetherGiveTheLastPressedAndReleaseSeparately) {
  // D / U press "hook up" (the Down handlers) / "hook down" (the Up handlers); d / u release them.
  struct Case {
    const char* calls;
    int expect;
  };
  // "DDd" shows that presses are not counted: one release ends a hold however often it was
  // pressed. "Uuu" shows that an extra release does no harm.
  const Case cases[] = {
      {"D", 1},    {"U", -1},   {"DU", -1},
      {"UD", 1},   {"DUu", 1},              // releasing one leaves the other's command
      {"DUd", -1}, {"DUdu", 0}, {"Du", 1},  // a release of the other button leaves it
      {"Uuu", 0},  {"DDd", 0},
  };
  Begin();
  for (const Case& c : cases) {
    // Both holds are cleared first, because cases such as "DU" end with buttons still pressed.
    crane->DownPointerUp();
    crane->UpPointerUp();
    // No world step runs between the letters, so the handlers themselves must bring DownUpStat up
    // to date.
    for (const char* k = c.calls; *k; ++k) {
      if (*k == 'D') crane->DownPointerDown();
      if (*k == 'd') crane->DownPointerUp();
      if (*k == 'U') crane->UpPointerDown();
      if (*k == 'u') crane->UpPointerUp();
    }
    EXPECT_EQ(crane->DownUpStat, c.expect) << c.calls;
  }
}

// The panel is shown when the crane starts, so each level needs a world of its own, with the level
// set before its first step.
TEST_F(CraneRig, ControlsShowAtStartExceptInLevelFour) {
  for (int level : {1, 4, 10}) {
    Prefs()._level = level;
    World w;
    Object& panel = w.CreateObject("Panel");
    panel.SetActive(false);
    w.CreateObject("Crane").AddComponent<CranController>().controls = &panel;
    w.Step(0.02);
    EXPECT_EQ(panel.activeSelf(), level != 4) << "level " << level;
  }
}

// The two links are cleared before Begin, and four frames then run, yet each message may appear
// only once. The rope's length still counts down, from 9 to 8.85 in three steps, although there is
// no rope to scale.
TEST_F(CraneRig, MissingLinksAreNamedOnceAndLeftOut) {
  crane->hook = nullptr;
  crane->rope = nullptr;
  Begin();
  crane->StateRotatPart = 1;
  crane->DownPointerDown();
  Steps(3);
  EXPECT_EQ(logs.Count("hook is not set"), 1);
  EXPECT_EQ(logs.Count("rope is not set"), 1);
  EXPECT_TRUE(SameAngle(SlewDeg(), 1.2f)) << "the rest of the crane works";
  EXPECT_NEAR(crane->yAxis, 8.85f, 1e-5f);
}

// A step with all three motions comes first, so the pause interrupts a moving crane whose hook is
// still one step behind the rope's end.
TEST_F(CraneRig, PickUpPauseHoldsEveryMotionForItsTimeInGameTime) {
  Begin();
  crane->StateRotatPart = +1;
  crane->StateScroll = +1;
  crane->DownPointerDown();
  Steps(1);
  const double pausedAt = world.timeDouble();
  crane->PauseFor(0.7f);
  const float slewAt = SlewDeg(), zAt = TrolleyZ(), ropeAt = crane->yAxis;
  const glm::vec3 hookAt = hook->position(), endAt = end->position();
  int stoppedSteps = 0;
  while (crane->stop && stoppedSteps < 100) {
    Steps(1);
    // The step that ends the pause also moves the crane, so it is left out of the count: 35 steps
    // make 0.70 s, of which 34 stand still.
    if (crane->stop) {
      ++stoppedSteps;
      EXPECT_LT(glm::distance(hook->position(), hookAt), 1e-4f) << "the hook stays where it is";
    }
  }
  // Steps at 0.02 .. 0.68 s after the pause stand still; the one at 0.70 s moves again.
  EXPECT_EQ(stoppedSteps, 34);
  EXPECT_NEAR(world.timeDouble() - pausedAt, 0.7, 1e-5);
  EXPECT_TRUE(SameAngle(SlewDeg(), slewAt + 0.4f)) << "one step of motion since the pause";
  EXPECT_NEAR(TrolleyZ(), zAt + 0.1f, 1e-4f);
  EXPECT_NEAR(crane->yAxis, ropeAt - 0.05f, 1e-5f);
  EXPECT_GT(glm::distance(hook->position(), hookAt), 0.01f) << "the hook follows again";
  EXPECT_LT(glm::distance(hook->position(), endAt), 1e-4f)
      << "to where the rope's end stood during the pause";
}

// Clearing the stop early must also drop the pause's end time. The later plain stop lasts 60
// steps, or 1.2 s, well past the original 0.7 s, so a remembered end time would release it. The
// single free step accounts for the 0.4 degrees.
TEST_F(CraneRig, AStopWrittenDirectlyHoldsUntilClearedAndAnEarlyClearForgetsThePause) {
  Begin();
  crane->StateRotatPart = +1;
  crane->PauseFor(0.7f);
  Steps(5);
  crane->stop = false;  // cleared early by someone
  Steps(1);
  crane->stop = true;  // a plain stop, no time attached
  Steps(60);
  EXPECT_TRUE(crane->stop);
  EXPECT_TRUE(SameAngle(SlewDeg(), 0.4f));
}

// ---- hold buttons through the user interface ----------------------------------------------

class CraneButtons : public CraneRig {
 protected:
  // The rig leaves the panel hidden, so it is switched on here. Begin comes last, once the buttons
  // exist and are linked to the crane.
  CraneButtons() {
    ui = &world.Service<ui::UiSystem>();
    ui->SetScreenSize(1280, 720);
    Object& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    panel->SetParent(&canvas);
    panel->SetActive(true);
    down = &HoldButton("HookUp", {100, 100}, "DownPointerDown", "DownPointerUp");
    up = &HoldButton("HookDown", {300, 100}, "UpPointerDown", "UpPointerUp");
    crane->downButton = down;
    crane->upButton = up;
    Begin();
  }
  // The rectangle is read as left, bottom, width and height.
  glm::vec2 Centre(Object& o) {
    const glm::vec4 r = ui->ScreenRect(o);
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
  ui::UiSystem* ui;
  Object *down, *up;
};

TEST_F(CraneButtons, PointerUpOrLeavingTheButtonReleasesItsCommand) {
  // A pointer up is also what every pointer gets when the window loses focus.
  ui->PointerDown(1, Centre(*down));
  Steps(1);
  EXPECT_EQ(crane->DownUpStat, 1);
  ui->PointerUp(1, Centre(*down));
  Steps(1);
  EXPECT_EQ(crane->DownUpStat, 0);

  ui->PointerDown(1, Centre(*up));
  Steps(1);
  EXPECT_EQ(crane->DownUpStat, -1);
  // The pointer is never lifted, so the release here can only come from the exit handler.
  ui->PointerMove(1, Centre(*up) + glm::vec2(400, 300));  // slides off the button
  Steps(1);
  EXPECT_EQ(crane->DownUpStat, 0);
}

TEST_F(CraneButtons, TwoPointersOnBothButtonsReleaseOneAtATime) {
  ui->PointerDown(1, Centre(*down));
  Steps(1);
  ui->PointerDown(2, Centre(*up));
  Steps(1);
  EXPECT_EQ(crane->DownUpStat, -1);
  ui->PointerUp(2, Centre(*up));
  Steps(1);
  EXPECT_EQ(crane->DownUpStat, 1) << "the down button is still held";
  const float before = crane->yAxis;
  // Two steps of 0.05 shorten the rope by 0.1, which shows that the command left over really
  // drives it.
  Steps(2);
  EXPECT_NEAR(crane->yAxis, before - 0.1f, 1e-5f);
}

TEST_F(CraneButtons, AHoldIsReleasedWhenItsButtonCanNoLongerBeTouched) {
  struct Case {
    const char* name;
    std::function<void()> lose, restore;
  };
  // The group sits on the panel above both buttons, so fading it or making it non-interactable
  // reaches them through their parent.
  ui::CanvasGroup* group = &panel->AddComponent<ui::CanvasGroup>();
  const Case cases[] = {
      {"buttonHidden", [&] { down->SetActive(false); }, [&] { down->SetActive(true); }},
      {"panelHidden", [&] { panel->SetActive(false); }, [&] { panel->SetActive(true); }},
      {"groupFadedOut", [&] { group->alpha = 0; }, [&] { group->alpha = 1; }},
      {"groupNotInteractable", [&] { group->interactable = false; }, [&] { group->interactable = true; }},
      {"triggerDisabled", [&] { down->GetComponent<ui::EventTrigger>()->SetEnabled(false); },
       [&] { down->GetComponent<ui::EventTrigger>()->SetEnabled(true); }},
      {"craneDeactivated", [&] { crane->GetObject().SetActive(false); },
       [&] { crane->GetObject().SetActive(true); }},
  };
  for (const Case& c : cases) {
    crane->yAxis = 9.0f;
    // The handlers are called directly with no pointer down, so no pointer-up or exit event can
    // account for the release that is checked below.
    crane->DownPointerDown();
    crane->UpPointerDown();
    crane->UpPointerUp();  // the up button is not part of the case
    c.lose();
    Steps(1);
    // The cases share one crane, so each loss is undone before the next; this also shows that a
    // returning button does not take up its old hold.
    c.restore();
    Steps(1);
    EXPECT_EQ(crane->DownUpStat, 0) << c.name;
    // One step of 0.05 may still slip through, taking the rope from 9 to 8.95 but no further.
    EXPECT_GE(crane->yAxis, 8.95f - 1e-5f) << c.name << ": at most the step before the release";
    Steps(3);
    EXPECT_EQ(crane->DownUpStat, 0) << c.name << ": stays released when the button is back";
  }
}

}  // namespace
}  // namespace bw::game
