// Routines and delayed calls: when they resume, and when they end for good.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/time/impl/scheduler.h"  // the queue length, to see the clean-up
#include "platform/time/time.h"
#include "support/world_fixture.h"

namespace bw {
namespace {

class Runner : public Component {
  BW_CLASS(Runner)
 public:
  std::vector<std::string>* trace = nullptr;
  void Mark(const std::string& what) {
    trace->push_back(what + "@" + std::to_string(GetWorld().frameCount()));
  }
  void Ping() { Mark("ping"); }
  void Fault() { throw NullReference("boom"); }

  Routine Waits() {
    Mark("begin");
    co_await NextFrame();
    Mark("frame");
    co_await WaitForSeconds(1.5f);
    Mark("1.5s");
    co_await WaitForFixedUpdate();
    Mark("fixed");
    co_await WaitForEndOfFrame();
    Mark("end");
  }
  Routine Forever() {
    for (;;) {
      co_await NextFrame();
      Mark("tick");
    }
  }
  Routine SelfDeactivating() {
    Mark("step");
    GetObject().SetActive(false);
    Mark("runs to its wait");
    co_await NextFrame();
    Mark("never");
  }
  Routine Child() {
    co_await WaitForSeconds(0.5f);
    Mark("child done");
  }
  Routine Parent() {
    co_await WaitForRoutine(StartCoroutine(Child()));
    Mark("parent resumed");
  }
  // Keeps `N` ints in its frame across every wait and reports each frame whether they are
  // still all its tag: frames of several sizes, freed and reused, must never overlap.
  template <size_t N>
  Routine Holding(int tag, std::vector<int>* seen) {
    std::array<int, N> kept;
    kept.fill(tag);
    for (;;) {
      co_await NextFrame();
      const bool intact = std::all_of(kept.begin(), kept.end(), [tag](int v) { return v == tag; });
      seen->push_back(intact ? tag : -tag);
    }
  }
  Routine StopsItsStarter(RoutineHandle starter) {
    Mark("child stops its starter");
    StopCoroutine(starter);
    co_await NextFrame();
    Mark("child goes on");
  }
  Routine StartsItsStopper(const RoutineHandle* self) {
    co_await NextFrame();
    StartCoroutine(StopsItsStarter(*self));
    Mark("starter runs to its wait");
    co_await NextFrame();
    Mark("never");
  }
  enum class Kind { Frame, ZeroSeconds, Holds };
  Routine After(Kind kind, std::string name) {
    switch (kind) {
      case Kind::Frame:
        co_await NextFrame();
        break;
      case Kind::ZeroSeconds:
        co_await WaitForSeconds(0);
        break;
      case Kind::Holds:
        co_await WaitUntil([] { return true; });
        break;
    }
    Mark(name);
  }
  Routine Until(bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    Mark("until");
  }
};
void Runner::Describe(reflect::ClassBuilder<Runner>& c) {
  c.Handler("Ping", &Runner::Ping).Handler("Fault", &Runner::Fault);
}

class Routines : public test::WorldTest {
 protected:
  Runner& Make(const char* name = "R") {
    auto& r = world.CreateObject(name).AddComponent<Runner>();
    r.trace = &trace;
    return r;
  }
};

TEST_F(Routines, WaitsResumeInTheirFrames) {
  Frames(1);  // frame 0 done; now at frame 1
  Runner& r = Make();
  r.StartCoroutine(r.Waits());
  EXPECT_EQ(trace, std::vector<std::string>{"begin@1"});  // runs at once up to its first wait
  RunFor(2.0);
  // Started between frames 0 and 1: the one-frame wait resumes in frame 1 (t = 1/60); 1.5 s
  // later is frame 91; the next fixed step is frame 92's, then the end of frame 92.
  EXPECT_EQ(trace, (std::vector<std::string>{"begin@1", "frame@1", "1.5s@91", "fixed@92", "end@92"}));
}

TEST_F(Routines, EndOnDeactivationOrDestroyButNotOnDisable) {
  struct Case {
    const char* name;
    std::function<void(Runner&)> act;
    bool keepsTicking;
  };
  const Case cases[] = {
      {"disable", [](Runner& r) { r.SetEnabled(false); }, true},
      {"deactivate", [](Runner& r) { r.GetObject().SetActive(false); }, false},
      {"deactivateParent", [](Runner& r) { r.GetObject().parent()->SetActive(false); }, false},
      {"destroy", [this](Runner& r) { world.Destroy(&r.GetObject()); }, false},
      {"stopAll", [](Runner& r) { r.StopAllCoroutines(); }, false},
  };
  for (const Case& c : cases) {
    trace.clear();
    Object& parent = world.CreateObject("Parent");
    Runner& r = world.CreateObject("R", &parent).AddComponent<Runner>();
    r.trace = &trace;
    Ref<Object> obj = &r.GetObject();
    r.StartCoroutine(r.Forever());
    Frames(2);
    c.act(r);
    Frames(2);
    if (obj) obj->SetActive(true), parent.SetActive(true);  // nothing resumes it
    Frames(2);
    const int ticks = static_cast<int>(trace.size());
    EXPECT_EQ(ticks, c.keepsTicking ? 6 : 2) << c.name;
    world.Destroy(&parent);
    Frames(1);
  }
}

TEST_F(Routines, StepThatDeactivatesItsObjectRunsToItsWait) {
  Runner& r = Make();
  r.StartCoroutine(r.SelfDeactivating());
  r.GetObject().SetActive(true);
  Frames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"step@0", "runs to its wait@0"}));
}

TEST_F(Routines, StartOnInactiveObjectRunsNothingAndLogs) {
  Runner& r = Make();
  r.GetObject().SetActive(false);
  EXPECT_FALSE(r.StartCoroutine(r.Waits()));
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(logs.Contains("StartCoroutine: Runner on 'R' is inactive"));
}

TEST_F(Routines, AwaitingAnotherRoutineAndACondition) {
  Frames(1);
  Runner& r = Make();
  bool flag = false;
  r.StartCoroutine(r.Parent());
  r.StartCoroutine(r.Until(&flag));
  RunFor(0.6);
  flag = true;
  Frames(1);
  // Started at t = 0: the child is due at 0.5 → frame 30; the parent resumes in that phase.
  EXPECT_EQ(trace[0], "child done@30");
  EXPECT_EQ(trace[1], "parent resumed@30");
  EXPECT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[2].substr(0, 6), "until@");
}

// Next-frame waits, timed waits, conditions and delayed calls due at the same time run in the
// order they were made, however the kinds alternate.
TEST_F(Routines, WaitsDueTogetherRunInTheOrderTheyWereMade) {
  Frames(1);
  Runner& r = Make();
  using K = Runner::Kind;
  r.StartCoroutine(r.After(K::Frame, "a"));
  r.StartCoroutine(r.After(K::Frame, "b"));
  r.StartCoroutine(r.After(K::ZeroSeconds, "c"));
  r.StartCoroutine(r.After(K::Frame, "d"));
  r.Invoke("Ping", 0);
  r.StartCoroutine(r.After(K::Frame, "e"));
  r.StartCoroutine(r.After(K::Holds, "f"));
  r.StartCoroutine(r.After(K::Frame, "g"));
  r.StartCoroutine(r.After(K::Frame, "h"));
  Frames(1);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"a@1", "b@1", "c@1", "d@1", "ping@1", "e@1", "f@1", "g@1", "h@1"}));
}

TEST_F(Routines, DelayedCallsByName) {
  Frames(1);
  Runner& r = Make();
  r.Invoke("Ping", 0);  // a delay of 0 waits for the next frame
  EXPECT_TRUE(r.IsInvoking("Ping"));
  Frames(1);
  EXPECT_EQ(trace, std::vector<std::string>{"ping@1"});
  trace.clear();

  r.InvokeRepeating("Ping", 0.5f, 0.25f);
  r.GetObject().SetActive(false);  // delayed calls run on inactive objects
  RunFor(1.01);
  EXPECT_EQ(trace.size(), 3u);  // at 0.5, 0.75, 1.0
  r.CancelInvoke("Ping");
  EXPECT_FALSE(r.IsInvoking("Ping"));
  RunFor(1.0);
  EXPECT_EQ(trace.size(), 3u);

  r.Invoke("NoSuchHandler", 1);
  EXPECT_TRUE(logs.Contains("Invoke: Runner has no handler 'NoSuchHandler'"));
  EXPECT_FALSE(r.IsInvoking("NoSuchHandler"));

  r.InvokeRepeating("Ping", 0.1f, 0);
  EXPECT_TRUE(logs.Contains("needs a repeat interval above 0; it runs once"));
  trace.clear();
  RunFor(1.0);
  EXPECT_EQ(trace.size(), 1u);
}

TEST_F(Routines, LongFrameRunsEachRepeatOnceInOrderAndFaultsAreContained) {
  Runner& r = Make();
  Frames(1);
  r.InvokeRepeating("Ping", 0.1f, 0.1f);
  r.Invoke("Fault", 0.05f);
  world.Step(0.31);  // one frame of 0.31 s: due at 0.1, 0.2, 0.3
  EXPECT_EQ(trace.size(), 3u);
  EXPECT_TRUE(logs.Contains("NullReferenceException in Runner.Fault on 'R': boom"));
}

TEST_F(Routines, DestroyCancelsDelayedCallsAtTheRequest) {
  Runner& r = Make();
  Frames(1);
  r.Invoke("Ping", 0);
  world.Destroy(&r);
  Frames(2);
  EXPECT_TRUE(trace.empty());
}

// Destroying many components that each own a routine and a delayed call: nothing of theirs
// runs or stays queued, and a survivor's call still runs on time.
TEST_F(Routines, MassDestroyLeavesNothingQueuedAndSparesTheSurvivors) {
  std::vector<Runner*> doomed;
  for (int i = 0; i < 300; ++i) doomed.push_back(&Make());
  Runner& survivor = Make("Survivor");
  Frames(1);
  for (Runner* r : doomed) {
    r->StartCoroutine(r->Forever());
    r->Invoke("Ping", 100.0f);  // long after the test: only a clean-up can drop it
  }
  survivor.Invoke("Ping", 0.5f);
  Frames(1);
  trace.clear();
  for (Runner* r : doomed) world.Destroy(r);
  EXPECT_FALSE(doomed.front()->IsInvoking("Ping"));
  EXPECT_TRUE(survivor.IsInvoking("Ping"));
  Frames(60);
  ASSERT_EQ(trace.size(), 1u);  // the survivor's ping, and nothing of the others
  EXPECT_TRUE(trace[0].starts_with("ping@"));
  EXPECT_EQ(world.scheduler().PendingEntries(), 0u);
}

// A routine's slot is reused by later routines: the old handle names nothing any more.
TEST_F(Routines, HandleOfAnEndedRoutineNeverStopsItsSlotsNextOwner) {
  Runner& r = Make();
  Frames(1);
  bool flag = true;
  const RoutineHandle ended = r.StartCoroutine(r.Until(&flag));
  Frames(2);  // the condition holds: the routine ends and frees its slot
  const RoutineHandle next = r.StartCoroutine(r.Forever());
  EXPECT_NE(ended, next);
  r.StopCoroutine(ended);
  trace.clear();
  Frames(2);
  EXPECT_EQ(trace.size(), 2u);  // "tick" twice: the new routine still runs
}

// Routines stopped and started again in several frame sizes (a small one, one of a few cache
// lines, one too large to pool): the new ones take the old frames and nobody's locals change.
TEST_F(Routines, ReusedFramesNeverDisturbTheLiveRoutines) {
  Runner& r = Make();
  std::vector<int> seen;
  std::vector<RoutineHandle> handles;
  int tag = 0;
  auto startRound = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ++tag;
      switch (tag % 3) {
        case 0:
          handles.push_back(r.StartCoroutine(r.Holding<1>(tag, &seen)));
          break;
        case 1:
          handles.push_back(r.StartCoroutine(r.Holding<40>(tag, &seen)));
          break;
        default:
          handles.push_back(r.StartCoroutine(r.Holding<600>(tag, &seen)));
          break;
      }
    }
  };
  startRound(30);
  Frames(2);
  for (size_t i = 0; i < handles.size(); i += 2) r.StopCoroutine(handles[i]);  // tags 1, 3, 5...
  startRound(30);
  seen.clear();
  Frames(3);
  std::map<int, int> ticks;
  for (int v : seen) ++ticks[v];
  for (int t = 1; t <= tag; ++t) EXPECT_EQ(ticks[t], t <= 30 && t % 2 == 1 ? 0 : 3) << "tag " << t;
  for (const auto& [v, n] : ticks) EXPECT_GT(v, 0) << "routine " << -v << "'s locals changed";
}

// A routine that starts one that stops it, inside its own step: it runs to its wait and ends.
TEST_F(Routines, StoppedByTheRoutineItStartedRunsToItsWait) {
  Runner& r = Make();
  RoutineHandle starter;
  starter = r.StartCoroutine(r.StartsItsStopper(&starter));
  Frames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"child stops its starter@0", "starter runs to its wait@0",
                                             "child goes on@1"}));
}

}  // namespace
}  // namespace bw
