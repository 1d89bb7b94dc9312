// Tween timing at 60 fps, loops, callbacks, kills, safe mode, time scale, Euler rotations the
// shortest way, single-axis writers, From and relative, sequences, shakes and punches.
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "support/world_fixture.h"

namespace bw::tween {
namespace {

// Lets a test run code in a chosen phase of the frame. The tests below depend on tweens advancing
// after Update and before LateUpdate.
class TweenDriver : public Component {
  BW_CLASS(TweenDriver)
 public:
  // Either may stay empty. The checks before the calls matter, since calling an empty
  // std::function throws.
  std::function<void()> update, late;
  void Update() override {
    if (update) update();
  }
  void LateUpdate() override {
    if (late) late();
  }
};
void TweenDriver::Describe(reflect::ClassBuilder<TweenDriver>&) {}

// The tweens' default ease, used as the expected curve by tests that set none. Halfway in time it
// is already at 0.75.
float OutQuad(float t) { return t * (2 - t); }

// Degrees equal modulo a whole turn.
bool AngleNear(float a, float b, float tol) {
  // The difference is reduced to less than one turn, then measured the shorter way round: 359.999
  // against 0 gives 0.001 and not 359.999.
  const float d = std::fmod(std::abs(a - b), 360.0f);
  return std::min(d, 360.0f - d) < tol;
}

// The world, the trace, the captured logs and the frame stepping come from WorldTest. The first
// frame stepped is frame 0 and has no time delta, so frame n stands at n / 60 s and Frames(31)
// ends on frame 30, half a second in.
class Tweens : public test::WorldTest {
 protected:
  Object& box = world.CreateObject("Box");
  // Sits on an object of its own, so deactivating or reparenting the box does not affect it.
  TweenDriver& driver = world.CreateObject("Driver").AddComponent<TweenDriver>();

  /// A callback that records "what@frame".
  std::function<void()> Note(const std::string& what) {
    // The text is copied into the callback, while the frame is read when the callback runs and not
    // when it is made.
    return [this, what] { trace.push_back(what + "@" + std::to_string(world.frameCount())); };
  }
  // Labels keep several traced tweens apart: "a:" records "a:start", an empty label plain "start".
  // The tween is handed back so that it can still be appended to a sequence.
  Tween Traced(Tween t, const std::string& label) {
    return t.OnStart(Note(label + "start"))
        .OnUpdate(Note(label + "update"))
        .OnStepComplete(Note(label + "step"))
        .OnComplete(Note(label + "complete"))
        .OnKill(Note(label + "kill"));
  }
  // Matching includes the "@", so the whole name has to agree: "kill" counts "kill@3" but neither
  // "a:kill@3" nor a longer name that begins the same way.
  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(
        trace.begin(), trace.end(), [&](const std::string& e) { return e.rfind(prefix + "@", 0) == 0; }));
  }
  /// Frame of the first event named `what`, or -1.
  int FrameOf(const std::string& what) const {
    for (const std::string& e : trace)
      if (e.rfind(what + "@", 0) == 0) return std::stoi(e.substr(what.size() + 1));
    return -1;
  }
  /// Frame of the last event named `what`, or -1.
  int LastFrameOf(const std::string& what) const {
    int last = -1;
    for (const std::string& e : trace)
      if (e.rfind(what + "@", 0) == 0) last = std::stoi(e.substr(what.size() + 1));
    return last;
  }
  float X() const { return box.localPosition().x; }
};

// ---- timing ------------------------------------------------------------------------------------

TEST_F(Tweens, CompletesOnTheFrameItsTimeIsReached) {
  // The frame numbers are those in which the start and complete callbacks must run.
  struct Case {
    const char* name;
    float duration, delay;
    int loops;
    int startFrame, completeFrame;
  };
  // The complete frame is the total time times 60, rounded up. With a delay of 0.25 s and two
  // loops of 0.25 s the total is 0.75 s, so frame 45. The start callback waits for the delay: 0.01
  // s has passed by frame 1.
  const Case cases[] = {
      {"halfSecond", 0.5f, 0, 1, 0, 30},
      {"oneAndATenth", 1.1f, 0, 1, 0, 66},  // 1.1f is not rounded up to a 67th frame
      {"durationZeroAtFirstAdvance", 0, 0, 1, 0, 0},
      {"delayQuarter", 0.5f, 0.25f, 1, 15, 45},
      {"delayExcessCarriesOver", 0.5f, 0.01f, 1, 1, 31},  // 0.51 s in all: frame 30.6 → 31
      {"delayThenDurationZero", 0, 0.5f, 1, 30, 30},
      {"delayOnlyBeforeFirstLoop", 0.25f, 0.25f, 2, 15, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case makes its frames count from 0 again.
    World w;
    Object& o = w.CreateObject("O");
    std::vector<std::string> events;
    auto note = [&](const char* what) {
      return [&, what] { events.push_back(what + std::to_string(w.frameCount())); };
    };
    DOLocalMoveX(o, 1, c.duration)
        .SetDelay(c.delay)
        .SetLoops(c.loops)
        .OnStart(note("start@"))
        .OnComplete(note("complete@"));
    EXPECT_TRUE(events.empty()) << "nothing happens inside the creating call";
    // 80 steps run well past the latest completion, frame 66, so a callback that fired twice would
    // show up in the list.
    for (int i = 0; i < 80; ++i) w.Step(1.0 / 60.0);
    EXPECT_EQ(events, (std::vector<std::string>{"start@" + std::to_string(c.startFrame),
                                                "complete@" + std::to_string(c.completeFrame)}));
    EXPECT_EQ(o.localPosition().x, 1.0f) << "the end value itself";
  }
}

TEST_F(Tweens, DelayExcessMovesTheValueInTheSameAdvance) {
  DOLocalMoveX(box, 1, 0.5f).SetDelay(0.01f);
  Frames(2);  // frame 1: 1/60 s, 0.01 s of it spent in the delay
  // 1/60 - 0.01 leaves about 0.0067 s for the tween, 1.33 % of its duration, which OutQuad turns
  // into about 0.0265.
  EXPECT_NEAR(X(), OutQuad((1.0f / 60 - 0.01f) / 0.5f), 1e-5f);
}

TEST_F(Tweens, TweenCreatedBeforeTheTweenPhaseAdvancesThatFrameLaterOnesTheNext) {
  Tween early, late;
  driver.update = [&] {
    if (world.frameCount() == 5) early = DOLocalMoveX(box, 1, 0.5f).SetEase(Ease::Linear);
  };
  driver.late = [&] {
    if (world.frameCount() == 5) late = DOLocalMoveY(box, 1, 0.5f).SetEase(Ease::Linear);
  };
  // Runs frames 0 to 5, so the checks see the state right after the frame in which both tweens
  // were made.
  Frames(6);
  EXPECT_NEAR(box.localPosition().x, (1.0f / 60) / 0.5f, 1e-6f) << "full frame delta in frame 5";
  EXPECT_EQ(box.localPosition().y, 0.0f) << "created in late update: not advanced yet";
  Frames(1);
  EXPECT_NEAR(box.localPosition().y, (1.0f / 60) / 0.5f, 1e-6f);
}

TEST_F(Tweens, TwoChainedHalfSecondTweensStartedInAnUpdateTakeSixtyFrames) {
  driver.update = [&] {
    if (world.frameCount() != 0) return;
    // The second tween is created while tweens are being advanced in frame 30, so it first
    // advances in frame 31 and gets that frame's full delta. Its 30 frames are 31 to 60, and no
    // time is lost between the two.
    DOLocalMoveX(box, 1, 0.5f).OnStart(Note("a:start")).OnComplete([this] {
      Note("a:complete")();
      DOLocalMoveY(box, 1, 0.5f).OnStart(Note("b:start")).OnComplete(Note("b:complete"));
    });
  };
  Frames(70);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:start@0", "a:complete@30", "b:start@31", "b:complete@60"}));
}

// ---- loops and callbacks -----------------------------------------------------------------------

TEST_F(Tweens, LoopTypes) {
  struct Case {
    const char* name;
    LoopType type;
    // Frame 36 is 0.6 s, a fifth of the way into the second loop. Restart shows 0.2 again, Yoyo
    // runs back from 1 to 0.8, and Incremental adds the first loop's distance to reach 1.2.
    float atFrame36, atEnd;  // 0 → 1 over 0.5 s, linear, two loops
  };
  const Case cases[] = {
      {"restart", LoopType::Restart, 0.2f, 1},
      {"yoyoRunsBackwards", LoopType::Yoyo, 0.8f, 0},
      {"incrementalGoesOn", LoopType::Incremental, 1.2f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    // The box is shared by the cases and the previous one may have left it at 0, 1 or 2. The tween
    // reads its start at its first advance, so the reset has to come before that.
    box.SetLocalPosition({0, 0, 0});
    Traced(DOLocalMoveX(box, 1, 0.5f).SetEase(Ease::Linear).SetLoops(2, c.type), "");
    RunFor(6.0 / 60);  // frames 0..6 of this case
    EXPECT_NEAR(X(), 0.2f, 1e-5f);
    RunFor(30.0 / 60);
    EXPECT_NEAR(X(), c.atFrame36, 1e-5f);
    RunFor(30.0 / 60);
    EXPECT_EQ(X(), c.atEnd);
    EXPECT_EQ(Count("step"), 2);
    EXPECT_EQ(Count("complete"), 1);
    // The final loop reports its step in the same frame in which the tween completes.
    EXPECT_EQ(LastFrameOf("step"), FrameOf("complete"));
  }
}

TEST_F(Tweens, EndlessLoopsNeverComplete) {
  Tween t = Traced(DOLocalMoveX(box, 1, 0.5f).SetLoops(-1, LoopType::Yoyo), "");
  // Frames 0 to 150 cover five loops of half a second, and each one counts as a step whether it
  // ran forwards or backwards.
  Frames(151);  // 2.5 s
  EXPECT_EQ(Count("step"), 5);
  EXPECT_EQ(Count("complete"), 0);
  EXPECT_TRUE(t.IsPlaying());
}

TEST_F(Tweens, CallbackOrder) {
  struct Case {
    const char* name;
    float duration;
    int loops;
    std::vector<std::string> expected;
  };
  // With no duration both loops finish within the first advance, giving two steps but a single
  // update. The 0.05 s tween lasts three frames, and updates in frame 0 as well, where no time has
  // passed.
  const Case cases[] = {
      {"durationZeroTwoLoops", 0, 2, {"start@0", "update@0", "step@0", "step@0", "complete@0", "kill@0"}},
      {"threeFrames",
       0.05f,
       1,
       {"start@0", "update@0", "update@1", "update@2", "update@3", "step@3", "complete@3", "kill@3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Object& o = w.CreateObject("O");
    std::vector<std::string> events;
    auto note = [&](const char* what) {
      return [&, what] { events.push_back(std::string(what) + "@" + std::to_string(w.frameCount())); };
    };
    // The callbacks are registered in the reverse of the expected order, so the order of the
    // events cannot come from the order of registration.
    DOScale(o, 2, c.duration)
        .SetLoops(c.loops)
        .OnKill(note("kill"))
        .OnComplete(note("complete"))
        .OnStepComplete(note("step"))
        .OnUpdate(note("update"))
        .OnStart(note("start"));
    for (int i = 0; i < 10; ++i) w.Step(1.0 / 60.0);
    EXPECT_EQ(events, c.expected);
  }
}

// ---- kill ----------------------------------------------------------------------------------------

TEST_F(Tweens, KillInsideItsOwnCallback) {
  // Names the callback from which the tween is killed.
  enum class In { Start, UpdateOfFrame10, FirstStepComplete, Complete };
  struct Case {
    const char* name;
    In in;
    bool complete;
    int loops;
    float x;  // after 100 frames; the tween runs 0 → 1, linear, 0.5 s a loop
    int completes, lastUpdate;
  };
  // An update callback runs after the value is written, so a kill in frame 10 leaves x at 10/30.
  // Killing with complete in the first of three loops jumps to the end and still reports one
  // completion. Doing so inside the complete callback must not report a second. A lastUpdate of -1
  // means no update ran.
  const Case cases[] = {
      {"killInUpdate", In::UpdateOfFrame10, false, 1, 10.0f / 30, 0, 10},
      {"killWithCompleteInUpdate", In::UpdateOfFrame10, true, 1, 1, 1, 10},
      {"killWithCompleteInFirstStep", In::FirstStepComplete, true, 3, 1, 1, 30},
      {"killWithCompleteInComplete", In::Complete, true, 1, 1, 1, 30},
      {"killInStartWritesNothing", In::Start, false, 1, 7, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Object& o = w.CreateObject("O");
    // The start callback comes before the first write. A tween that carried on after being killed
    // there would move x from 7 towards 1.
    o.SetLocalPosition({c.in == In::Start ? 7.0f : 0.0f, 0, 0});
    std::vector<std::string> events;
    // Declared ahead of the callbacks because they capture it by reference and kill through it. It
    // is assigned before the first step, and nothing runs inside the creating call, so they never
    // see it unset.
    Tween t;
    auto note = [&](const char* what, In when) {
      return [&, what, when] {
        events.push_back(std::string(what) + "@" + std::to_string(w.frameCount()));
        if (when == c.in && (when != In::UpdateOfFrame10 || w.frameCount() == 10)) t.Kill(c.complete);
      };
    };
    t = DOLocalMoveX(o, 1, 0.5f)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops)
            .OnStart(note("start", In::Start))
            .OnUpdate(note("update", In::UpdateOfFrame10))
            .OnStepComplete(note("step", In::FirstStepComplete))
            .OnComplete(note("complete", In::Complete))
            .OnKill(note("kill", In::Start));  // a second kill of a dead tween does nothing
    for (int i = 0; i < 100; ++i) w.Step(1.0 / 60.0);
    auto count = [&](const std::string& what) {
      return std::count_if(events.begin(), events.end(),
                           [&](auto& e) { return e.rfind(what + "@", 0) == 0; });
    };
    int lastUpdate = -1;
    for (auto& e : events)
      if (e.rfind("update@", 0) == 0) lastUpdate = std::stoi(e.substr(7));
    EXPECT_NEAR(o.localPosition().x, c.x, 1e-5f);
    EXPECT_EQ(count("complete"), c.completes);
    EXPECT_EQ(count("kill"), 1);
    EXPECT_EQ(lastUpdate, c.lastUpdate);
    EXPECT_FALSE(t.IsActive());
  }
}

TEST_F(Tweens, KillAllOfATarget) {
  Object& other = world.CreateObject("Other");
  DOLocalMoveX(box, 1, 1);
  DOScale(box, 2, 1);
  Tween keeps = DOLocalMoveX(other, 1, 1);
  float value = 0;
  // The last argument ties a free-standing getter and setter to a target, which is how
  // Kill(driver) finds this tween. It writes to a local by reference, so it must not advance once
  // the test body has ended.
  To([&] { return value; }, [&](float v) { value = v; }, 1, 1, &driver);
  Frames(10);
  // Returns how many tweens were killed: the move and the scale. The tween on the other object is
  // not among them.
  EXPECT_EQ(Kill(box, true), 2);
  EXPECT_EQ(box.localPosition().x, 1.0f) << "killed with complete: jumps to the end";
  EXPECT_EQ(box.localScale(), glm::vec3(2.0f));
  // Killed without complete, so the value stays wherever frame 9 left it.
  EXPECT_EQ(Kill(driver), 1);
  EXPECT_EQ(Kill(box), 0);
  EXPECT_TRUE(keeps.IsPlaying());
  const float frozen = value;
  Frames(10);
  EXPECT_EQ(value, frozen);
  EXPECT_EQ(world.Service<TweenSystem>().ActiveCount(), 1);
}

// ---- safe mode, activation, time scale -----------------------------------------------------------

TEST_F(Tweens, DestroyedTargetKillsTheTweenSilently) {
  // Covers both ways a target can go: the whole object, or one component while its object lives
  // on.
  for (bool component : {false, true}) {
    SCOPED_TRACE(component ? "component target" : "object target");
    trace.clear();
    Object& o = world.CreateObject("Doomed");
    auto& c = o.AddComponent<TweenDriver>();
    float value = 0;
    if (component)
      Traced(To([&] { return value; }, [&](float v) { value = v; }, 1, 0.5f, &c), "");
    else
      Traced(DOLocalMoveX(o, 1, 0.5f), "");
    Frames(3);
    // Destruction is deferred. The target lives through the tween phase of this frame, so the last
    // update falls here, and the kill comes one frame later without a completion or a log line.
    const int destroyFrame = static_cast<int>(world.frameCount());
    if (component)
      world.Destroy(&c);
    else
      world.Destroy(&o);
    Frames(40);
    EXPECT_EQ(LastFrameOf("update"), destroyFrame)
        << "still readable, still written, in the frame of the request";
    EXPECT_EQ(FrameOf("kill"), destroyFrame + 1);
    EXPECT_EQ(Count("kill"), 1);
    EXPECT_EQ(Count("complete"), 0);
    EXPECT_TRUE(logs.Lines().empty());
  }
}

TEST_F(Tweens, RunOnInactiveObjects) {
  // Tweens are advanced by the world's TweenSystem, so an inactive target neither stops nor delays
  // them.
  box.SetActive(false);
  Traced(DOLocalMoveX(box, 1, 0.5f), "");
  Frames(31);
  EXPECT_EQ(X(), 1.0f);
  EXPECT_EQ(FrameOf("complete"), 30);
}

TEST_F(Tweens, TimeScaleZeroFreezesScaledTweensOnly) {
  world.SetTimeScale(0);
  Tween scaled = DOLocalMoveX(box, 1, 0.5f);
  // SetUpdate(true) puts the tween on unscaled time, so it still completes in frame 30 while the
  // scaled one waits at its start.
  DOLocalMoveY(box, 1, 0.5f).SetUpdate(true).OnComplete(Note("independent"));
  Frames(60);
  EXPECT_EQ(X(), 0.0f);
  EXPECT_TRUE(scaled.IsPlaying());
  EXPECT_EQ(box.localPosition().y, 1.0f);
  EXPECT_EQ(FrameOf("independent"), 30);
}

// ---- rotation the shortest way -----------------------------------------------------------------

TEST_F(Tweens, RotationTurnsTheShortestWayPerComponent) {
  struct Case {
    const char* name;
    glm::vec3 from, to, change;  // change: the per-component turn expected
    bool world;                  // world rotation under a parent turned 90 about Y
  };
  // Each axis is reduced on its own. From 270 to -90.00001 is a raw difference of -360.00001, of
  // which -0.00001 remains, and 113 on the third axis is left as it is. From 311.477 to 0 the
  // short way is up, 360 - 311.477 = 48.523. A full turn, 10 to 370, reduces to no movement.
  const Case cases[] = {
      {"tailgateOpens", {0, 270, 0}, {0, -90.00001f, 113}, {0, -0.00001f, 113}, false},
      {"bodyCloses", {311.477f, 0, 0}, {0, 0, 0}, {48.523f, 0, 0}, false},
      {"bodyTipsNegative", {0, 0, 0}, {-48.523f, 0, 0}, {-48.523f, 0, 0}, false},
      {"endAbove360Reduced", {0, 10, 0}, {0, 370, 0}, {0, 0, 0}, false},
      {"acrossZero", {0, 350, 0}, {0, 20, 0}, {0, 30, 0}, false},
      {"worldUnderTurnedParent", {0, 90, 0}, {0, 180, 30}, {0, 90, 30}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Object& o = w.CreateObject("O");
    if (c.world) {
      Object& parent = w.CreateObject("Parent");
      parent.SetLocalEulerAngles({0, 90, 0});
      // The parent is set first because the world angles written next depend on it. World 90 under
      // a parent turned by 90 differs from local 90, so a tween working on local angles would fail
      // here.
      o.SetParent(&parent);
      o.SetEulerAngles(c.from);
      DORotate(o, c.to, 0.5f);
    } else {
      o.SetLocalEulerAngles(c.from);
      DOLocalRotate(o, c.to, 0.5f);
    }
    // Two frames beyond the end check that the rotation holds its final value.
    for (int frame = 0; frame <= 32; ++frame) {
      w.Step(1.0 / 60.0);
      // Angles read back may differ from the expected ones by whole turns, such as 311.477 for
      // -48.523, so they are compared with AngleNear.
      const glm::vec3 got = c.world ? o.eulerAngles() : o.localEulerAngles();
      const glm::vec3 want = c.from + c.change * OutQuad(std::min(1.0f, frame / 30.0f));
      for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(AngleNear(got[i], want[i], 2e-3f))
            << "frame " << frame << " axis " << i << ": " << got[i] << " want " << want[i];
    }
  }
}

// ---- writers -------------------------------------------------------------------------------------

TEST_F(Tweens, SingleAxisTweensLeaveOtherAxesToOtherWriters) {
  // The update rewrites x each frame and passes y and z through. A tween that stored the whole
  // vector would bring back an old x, and the final x would not be 30, the number of the last
  // frame.
  driver.update = [&] {
    glm::vec3 p = box.localPosition();
    p.x = static_cast<float>(world.frameCount());
    box.SetLocalPosition(p);
  };
  DOLocalMoveY(box, 3, 0.5f);
  DOLocalMoveZ(box, -2, 0.25f);
  Frames(31);
  EXPECT_EQ(box.localPosition(), glm::vec3(30, 3, -2));
}

TEST_F(Tweens, VectorTweensOverrideAndTheLastCreatedShows) {
  driver.update = [&] { box.SetLocalPosition({100, 100, 100}); };
  DOLocalMove(box, {1, 1, 1}, 0.5f);  // both read their start from the value the update wrote
  DOLocalMove(box, {2, 2, 2}, 0.5f).SetEase(Ease::Linear);
  Frames(16);
  // Frame 15 is halfway through the linear tween: 100 - 98 * 0.5 = 51. The first tween wrote its
  // own value in the same frame, and the later one replaced it.
  EXPECT_NEAR(box.localPosition().x, 100 + (2 - 100) * 15.0f / 30, 1e-3f);
  Frames(15);  // frame 30: both complete, the later one writes last
  EXPECT_EQ(box.localPosition(), glm::vec3(2));
}

TEST_F(Tweens, WorldPositionTweenIgnoresTheMovingParent) {
  Object& parent = world.CreateObject("Parent");
  box.SetParent(&parent);
  DOMove(box, {4, 0, 0}, 0.5f);
  driver.update = [&] { parent.SetPosition({0, static_cast<float>(world.frameCount()), 0}); };
  // The parent has climbed to 19 by now, yet the box stays at world height 0 because each advance
  // writes the world position again.
  Frames(20);
  EXPECT_NEAR(box.position().y, 0.0f, 1e-4f) << "written in world space after the parent moved";
  // The last write, in frame 30, left the box 30 below its parent. By frame 39 the parent has
  // risen by 9 more, and the box with it.
  Frames(20);
  EXPECT_NEAR(box.position().y, 39.0f - 30.0f, 1e-4f) << "follows the parent once the tween is over";
}

// ---- start value, From, relative ---------------------------------------------------------------

TEST_F(Tweens, StartValueIsReadAtTheFirstAdvancePastTheDelay) {
  DOLocalMoveX(box, 10, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
  DOLocalMoveY(box, 2, 0.5f).SetRelative();
  box.SetLocalPosition({4, 1, 0});  // after creation, before the first advance
  // Falls inside the delay of the x tween, so 6 and not 4 becomes its start. The y tween is
  // already running by then, which is why its current value is passed through.
  driver.update = [&] {
    if (world.frameCount() == 10) box.SetLocalPosition({6, box.localPosition().y, 0});
  };
  // Ends on frame 45, 0.75 s in and 0.25 s past the delay, so x is halfway from 6 to 10.
  Frames(46);
  EXPECT_NEAR(X(), 6 + (10 - 6) * 0.5f, 1e-4f);
  EXPECT_EQ(box.localPosition().y, 3.0f) << "relative: start 1 + 2";
}

TEST_F(Tweens, FromJumpsAtOnceAndTweensBack) {
  struct Case {
    const char* name;
    bool relative;
    float given, jumpTo;
  };
  // From makes the given value the starting point and the present value, 1, the end. The relative
  // form adds the given value to the present one: 1 + 2 = 3.
  const Case cases[] = {{"from", false, 5, 5}, {"fromRelative", true, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.SetLocalPosition({1, 0, 0});
    DOLocalMoveX(box, c.given, 0.5f).SetEase(Ease::Linear).From(c.relative);
    EXPECT_EQ(X(), c.jumpTo) << "inside the From call";
    RunFor(15.0 / 60);
    EXPECT_NEAR(X(), c.jumpTo + (1 - c.jumpTo) * 15 / 30.0f, 1e-2f);
    RunFor(1);
    EXPECT_EQ(X(), 1.0f);
  }
}

// ---- sequences -----------------------------------------------------------------------------------

TEST_F(Tweens, SequencePlacesTweensAndCallbacksOnItsTimeline) {
  Sequence s = NewSequence();
  // Append places a tween at the end of the timeline, and Join starts one together with the tween
  // last appended. So x and y run from 0 to 0.5 s, z from 0.5 to 0.75 s, and the interval extends
  // the total to 1 s. Insert takes an absolute time and leaves the append position where it was.
  s.Append(DOLocalMoveX(box, 1, 0.5f).SetEase(Ease::Linear))
      .Join(DOLocalMoveY(box, 1, 0.5f).SetEase(Ease::Linear))
      .Append(DOLocalMoveZ(box, 1, 0.25f).SetEase(Ease::Linear).OnStart(Note("z:start")))
      .AppendInterval(0.25f)
      .AppendCallback(Note("end"))
      .InsertCallback(0, Note("zero"))
      .InsertCallback(0.3f, Note("third"))
      .Insert(0.1f, DOScaleX(box, 2, 0.2f).SetEase(Ease::Linear))
      .OnComplete(Note("complete"));
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
  // Changes z in frame 20, long after the sequence began but before the z tween's turn in frame
  // 30. The new value must become that tween's start.
  driver.update = [&] {
    if (world.frameCount() == 20) box.SetLocalPosition({box.localPosition().x, box.localPosition().y, 5});
  };
  Frames(13);  // through frame 12: 0.2 s
  // The scale tween spans 0.1 to 0.3 s, so at 0.2 s it is halfway from 1 to 2.
  EXPECT_NEAR(box.localScale().x, 1.5f, 1e-5f);
  Frames(3);  // frame 15
  EXPECT_NEAR(X(), 0.5f, 1e-5f);
  EXPECT_NEAR(box.localPosition().y, 0.5f, 1e-5f);
  Frames(25);  // frame 40: z started at 0.5 s from the 5 the update wrote
  // Frame 40 is 10 frames into a tween of 15, so two thirds of the way from 5 to 1: about 2.33.
  EXPECT_NEAR(box.localPosition().z, 5 + (1 - 5) * (10.0f / 60) / 0.25f, 1e-4f);
  Frames(30);
  EXPECT_EQ(box.localPosition(), glm::vec3(1));
  // Callbacks run by their time and not by the order in which they were added. At 1 s the
  // sequence's own completion follows the callback placed at its very end.
  EXPECT_EQ(trace, (std::vector<std::string>{"zero@0", "third@18", "z:start@30", "end@60", "complete@60"}));
  EXPECT_EQ(world.Service<TweenSystem>().ActiveCount(), 0) << "nested tweens die with it";
}

TEST_F(Tweens, SequenceLoopsRewindWhatItHolds) {
  Sequence s = NewSequence();
  s.Append(DOLocalMoveX(box, 1, 0.5f).SetEase(Ease::Linear))
      .InsertCallback(0, Note("zero"))
      .SetLoops(2)
      .OnStepComplete(Note("step"));
  Frames(37);  // frame 36: 0.1 s into the second loop
  // 0.2 shows that the nested tween started over from 0 in the second loop instead of holding its
  // end value.
  EXPECT_NEAR(X(), 0.2f, 1e-5f);
  Frames(30);
  EXPECT_EQ(X(), 1.0f);
  // The next loop's time-0 callback runs inside the advance, before that advance's step callback.
  EXPECT_EQ(trace, (std::vector<std::string>{"zero@0", "zero@30", "step@30", "step@60"}));
}

TEST_F(Tweens, KillingASequenceKillsItsNestedTweens) {
  Sequence s = NewSequence();
  // The second tween would start at 0.5 s, far beyond the ten frames run before the kill. It must
  // still receive its kill callback, although it never started.
  s.Append(Traced(DOLocalMoveX(box, 1, 0.5f), "a:")).Append(Traced(DOLocalMoveY(box, 1, 0.5f), "b:"));
  s.OnKill(Note("seq:kill"));
  Frames(10);
  const glm::vec3 at = box.localPosition();
  // Killed without complete, so the box has to stay where the last advance put it.
  s.Kill();
  Frames(10);
  EXPECT_EQ(box.localPosition(), at);
  EXPECT_EQ(Count("a:kill"), 1);
  EXPECT_EQ(Count("b:kill"), 1);
  EXPECT_EQ(Count("seq:kill"), 1);
  EXPECT_EQ(Count("b:start"), 0) << "never reached";
  EXPECT_EQ(world.Service<TweenSystem>().ActiveCount(), 0);
}

TEST_F(Tweens, SequenceRefusesTweensThatAlreadyPlay) {
  Tween playing = DOLocalMoveX(box, 1, 1);
  // One advance is what makes the tween count as playing. The other tests append tweens straight
  // after creating them, and those are accepted.
  Frames(1);
  Sequence s = NewSequence();
  // The refused tween adds nothing to the timeline, so the duration stays 0.
  s.Append(playing);
  EXPECT_TRUE(logs.Contains("Sequence.Append: the tween is already playing"));
  EXPECT_FLOAT_EQ(s.Duration(), 0.0f);
}

// ---- shake and punch ---------------------------------------------------------------------------

TEST_F(Tweens, ShakesAndPunchesSwingAndEndExactlyOnTheStart) {
  random::Seed(7);
  const glm::vec3 start(1, 2, 3);
  box.SetLocalPosition(start);
  DOShakePosition(box, 0.1f, 10, 2, 0);  // legs of 1/30 s and 2/30 s
  Frames(3);                             // frame 2: end of the first leg
  EXPECT_NEAR(glm::length(box.localPosition() - start), 10.0f, 1e-3f);
  EXPECT_NEAR(box.localPosition().z, start.z, 1e-4f) << "randomness 0: no tilt out of the XY plane";
  // Four more frames reach frame 6, which is 0.1 s and the end of the second leg. The comparison
  // is exact, so no rounding may be left over from the swings.
  Frames(4);
  EXPECT_EQ(box.localPosition(), start);

  Object& turn = world.CreateObject("Turn");
  turn.SetLocalEulerAngles({0, 30, 0});
  const glm::quat rest = turn.localRotation();
  DOShakeRotation(turn, 0.1f, 10, 2, 0);  // created between frames: 1/60 s in its first advance
  // This tween is made after the world has begun to run, so it has no empty first frame: two steps
  // cover the 1/30 s leg, where the box above needed three. The strength of 10 is an angle in
  // degrees.
  Frames(2);
  EXPECT_NEAR(math::Angle(turn.localRotation(), rest), 10.0f, 0.1f);
  Frames(4);
  EXPECT_TRUE(math::Approx(turn.localRotation(), rest));

  Object& pad = world.CreateObject("Pad");
  // Ten swings a second over 0.2 s make two legs, weighted 1 and 2 out of 3. They take 4 and 8
  // frames, the step counts used below.
  DOPunchScale(pad, {1, 1, 1}, 0.2f, 10, 1);  // two legs: out to +1 in 1/15 s, back in 2/15 s
  Frames(4);
  EXPECT_NEAR(pad.localScale().x, 2.0f, 1e-3f);
  Frames(8);
  EXPECT_EQ(pad.localScale(), glm::vec3(1));
}

}  // namespace
}  // namespace bw::tween
