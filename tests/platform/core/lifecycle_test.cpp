// Frame order, start timing, activation, destruction and weak references.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/world_fixture.h"

namespace bw {
namespace {

// Writes each lifecycle callback with its frame number into a shared list, so a test can compare
// the whole order of events at once. Behaviour for a single test goes into onUpdate, which runs
// inside the real update pass.
class Probe : public Component {
  BW_CLASS(Probe)
 public:
  // Not owned, and null means nothing is recorded. The list must outlive the probe or be detached
  // first, because disabling and destroying write to it too.
  std::vector<std::string>* trace = nullptr;  // records "label:event@frame"
  std::string label = "p";
  std::function<void(Probe&)> onUpdate;
  int fixedUpdates = 0;
  void Log(const std::string& what) {
    if (trace) trace->push_back(label + ":" + what + "@" + std::to_string(GetWorld().frameCount()));
  }
  void Awake() override { Log("awake"); }
  void OnEnable() override { Log("enable"); }
  void Start() override { Log("start"); }
  void FixedUpdate() override { ++fixedUpdates; }
  void Update() override {
    // Logged before the hook runs, so the update entry is there even if the hook destroys the
    // object or throws.
    Log("update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Log("late"); }
  void OnDisable() override { Log("disable"); }
  void OnDestroy() override { Log("destroy"); }
  void Ping() { Log("ping"); }
};
// Only label is described as a field. The trace and the hook are not, so a copied probe does not
// report into the original's list.
void Probe::Describe(reflect::ClassBuilder<Probe>& c) {
  c.Field("label", &Probe::label).Handler("Ping", &Probe::Ping);
}

using Lifecycle = test::WorldTest;

TEST_F(Lifecycle, AwakeEnableInsideTheCallStartBeforeFirstUpdate) {
  Object& o = world.CreateObject("A");
  auto& p = o.AddComponent<Probe>();
  p.trace = &trace;  // set after awake: awake and enable already ran, unrecorded
  EXPECT_TRUE(trace.empty());
  Frames(2);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"p:start@0", "p:update@0", "p:late@0", "p:update@1", "p:late@1"}));
}

TEST_F(Lifecycle, CreatedInUpdateStartsBeforeLateUpdateAndUpdatesNextFrame) {
  Object& o = world.CreateObject("Spawner");
  auto& spawner = o.AddComponent<Probe>();
  spawner.label = "s";
  spawner.onUpdate = [&](Probe& self) {
    // Limits the spawning to frame 1. Without the check the spawner would add a child in every
    // frame.
    if (self.GetWorld().frameCount() != 1) return;
    auto& child = CreateObject("Child").AddComponent<Probe>();
    child.trace = &trace;
    child.label = "c";
  };
  Frames(3);
  // There is no c:update@1, because the child arrived during that update pass. Its awake is
  // missing just because the trace was attached after it ran.
  EXPECT_EQ(trace, (std::vector<std::string>{"c:start@1", "c:late@1", "c:update@2", "c:late@2"}));
}

TEST_F(Lifecycle, FixedStepsFollowScaledTime) {
  struct Case {
    double frameDelta;
    float scale;
    int frames;
    std::vector<int> perFrame;  // fixed steps in each frame
  };
  // The counts fit a fixed step of 0.02 s. At 60 frames per second the scaled time is 0.0167 s
  // after frame 1, so no step is due, and 0.0333 s after frame 2, so one is. With the delta
  // clamped to a third of a second, the totals are 16, 33 and 50.
  const Case cases[] = {
      {1.0 / 60, 1.0f, 7, {0, 0, 1, 1, 1, 1, 1}},  // frame 0 has delta 0
      {1.0, 1.0f, 4, {0, 16, 17, 17}},             // clamped to 1/3 s
      {1.0 / 60, 0.0f, 4, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    World w;
    w.SetTimeScale(c.scale);
    auto& p = w.CreateObject("F").AddComponent<Probe>();
    std::vector<int> got;
    int before = 0;
    for (int i = 0; i < c.frames; ++i) {
      w.Step(c.frameDelta);
      // The counter runs on over the whole world, so the difference from the previous frame gives
      // the steps of this one.
      got.push_back(p.fixedUpdates - before);
      before = p.fixedUpdates;
    }
    EXPECT_EQ(got, c.perFrame) << "delta " << c.frameDelta << " scale " << c.scale;
  }
  World slow;
  slow.SetTimeScale(0.05f);
  auto& p = slow.CreateObject("S").AddComponent<Probe>();
  // The first step has delta 0. Each of the other 48 adds 1/60 x 0.05 s, so 24 of them make up one
  // fixed step of 0.02 s.
  for (int i = 0; i < 1 + 48; ++i) slow.Step(1.0 / 60);
  EXPECT_EQ(p.fixedUpdates, 2);  // one step every 24 frames
}

TEST_F(Lifecycle, DeactivationDisablesInPreOrderAndReactivationEnables) {
  Object& a = world.CreateObject("A");
  Object& b = world.CreateObject("B", &a);
  auto& pa = a.AddComponent<Probe>();
  auto& pb = b.AddComponent<Probe>();
  pa.trace = pb.trace = &trace;
  pa.label = "a";
  pb.label = "b";
  a.SetActive(false);
  EXPECT_FALSE(b.activeInHierarchy());
  // The child keeps its own active flag and is off only through its parent, which is why it
  // returns when the parent does.
  EXPECT_TRUE(b.activeSelf());
  EXPECT_EQ(world.Find("B"), nullptr);  // inactive objects are not found
  a.SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:disable@0", "b:disable@0", "a:enable@0", "b:enable@0"}));
}

TEST_F(Lifecycle, NeverActiveObjectNeverAwakes) {
  Object& a = world.CreateObject("A");
  a.SetActive(false);
  // Added while the object is inactive, so awake waits. The trace is therefore in place in time to
  // record it, unlike for a probe on an active object.
  auto& p = a.AddComponent<Probe>();
  p.trace = &trace;
  Frames(3);
  EXPECT_TRUE(trace.empty());
  a.SetActive(true);
  Frames(1);
  // Frames 0 to 2 passed while it was inactive, so the complete sequence appears in frame 3.
  EXPECT_EQ(trace,
            (std::vector<std::string>{"p:awake@3", "p:enable@3", "p:start@3", "p:update@3", "p:late@3"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfFrameAndRefsGoNull) {
  Object& a = world.CreateObject("A");
  Object& child = world.CreateObject("Child", &a);
  auto& pa = a.AddComponent<Probe>();
  pa.trace = &trace;
  Ref<Object> refA = &a, refChild = &child;
  Ref<Probe> refProbe = &pa;
  Frames(1);
  // Set after frame 0, so the request is made during the update of frame 1.
  pa.onUpdate = [&](Probe& self) {
    Destroy(&self.GetObject());
    EXPECT_TRUE(refA);  // readable until the destruction point
    EXPECT_EQ(refA->name(), "A");
  };
  Frames(1);
  EXPECT_FALSE(refA);
  // Destroying an object takes its children and components along, so all three references turn
  // null together.
  EXPECT_FALSE(refChild);
  EXPECT_FALSE(refProbe);
  EXPECT_TRUE(refProbe == nullptr);
  EXPECT_TRUE(Traced("p:disable@1"));
  EXPECT_TRUE(Traced("p:destroy@1"));
  EXPECT_FALSE(Traced("p:late@1"));  // no callbacks after the request but disable and destroy
  // Reading through a null reference throws, where a raw pointer would be undefined behaviour.
  EXPECT_THROW(refA->name(), NullReference);
}

TEST_F(Lifecycle, DestroyingOthersDuringIterationIsSafe) {
  // Every probe destroys the next one's object during update; the sanitizer build proves no
  // freed object is touched.
  std::vector<Ref<Object>> objects;
  for (int i = 0; i < 50; ++i) objects.push_back(&world.CreateObject("O" + std::to_string(i)));
  for (int i = 0; i < 50; ++i) {
    auto& p = objects[i]->AddComponent<Probe>();
    // A weak reference rather than a pointer, since the neighbour may be gone by the next frame.
    // The modulo makes a ring: the last probe targets the first.
    Ref<Object> next = objects[(i + 1) % 50];
    p.onUpdate = [next](Probe&) {
      if (auto* n = next.Get()) Destroy(n);
    };
  }
  // In the first pass O0 dooms O1, which is then skipped, O2 dooms O3, and so on. O49 is doomed by
  // O48 before its turn, so O0 survives. In later frames the survivors find their neighbours
  // already gone.
  Frames(3);
  // A probe whose object was doomed earlier in the pass gets no update: the odd ones go.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(static_cast<bool>(objects[i]), i % 2 == 0) << i;
}

// Frame callbacks go only to classes that override them; an override hidden as private, one
// inherited from an intermediate class, and copies all still count.
class CountsLate : public Component {
  BW_CLASS(CountsLate)
 public:
  int lates = 0;

 private:
  void LateUpdate() override { ++lates; }
};
void CountsLate::Describe(reflect::ClassBuilder<CountsLate>&) {}

class UpdatesBase : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};
// Overrides nothing itself, so its updates arrive only if the inherited override is recognised.
class UpdatesDerived : public UpdatesBase {};

TEST_F(Lifecycle, FrameCallbacksReachEveryOverridingClass) {
  auto& late = world.CreateObject("late").AddComponent<CountsLate>();
  auto& derived = world.CreateObject("derived").AddComponent<UpdatesDerived>();
  // Adding by class object returns the general component type, hence the cast.
  auto* byName =
      static_cast<CountsLate*>(world.CreateObject("byName").AddComponent(CountsLate::StaticClass()));
  // Made before the first frame, so the copy should count the same three frames as the original.
  Object* copy = world.Instantiate(late.GetObject());
  Frames(3);
  EXPECT_EQ(late.lates, 3);
  EXPECT_EQ(derived.updates, 3);
  EXPECT_EQ(byName->lates, 3);
  EXPECT_EQ(copy->GetComponent<CountsLate>()->lates, 3);
}

TEST_F(Lifecycle, ChangesDuringAPassReachTheRestOfThatPass) {
  // A deactivates B's object, disables C and destroys D in its update; none of them updates in
  // that frame, and all of them did in the frame before.
  std::vector<std::string> trace;
  // The probes update in the order they are made here. A has to come first, so that its changes
  // fall before the turn of the others.
  auto make = [&](const char* name) -> Probe& {
    auto& p = world.CreateObject(name).AddComponent<Probe>();
    p.label = name;
    p.trace = &trace;
    return p;
  };
  Probe& a = make("A");
  Probe& b = make("B");
  Probe& c = make("C");
  // Held weakly, because D is destroyed during the test while the other three live on.
  Ref<Probe> d = &make("D");
  // Frames 0 and 1 run undisturbed and give the one update per probe that the later check compares
  // with.
  Frames(2);
  uint64_t frame = 0;
  a.onUpdate = [&](Probe&) {
    frame = world.frameCount();
    b.GetObject().SetActive(false);
    c.SetEnabled(false);
    if (d) Destroy(&d->GetObject());
  };
  Frames(1);
  auto updates = [&](const char* who, uint64_t at) {
    return std::count(trace.begin(), trace.end(), std::string(who) + ":update@" + std::to_string(at));
  };
  for (const char* who : {"B", "C", "D"}) {
    EXPECT_EQ(updates(who, frame), 0) << who;
    EXPECT_EQ(updates(who, frame - 1), 1) << who;
  }
  for (Probe* p : {&a, &b, &c}) p->trace = nullptr;  // the world outlives this trace
}

// A service may use the services it was built on until it is gone: they go in reverse order.
std::vector<int> g_serviceEnds;
// Each N gives a distinct type, so the world holds 32 separate services. Each records its own
// number when it ends.
template <int N>
struct OrderedService {
  explicit OrderedService(World&) {}
  ~OrderedService() { g_serviceEnds.push_back(N); }
};

// Since 7 and 32 share no factor, (N * 7) % 32 gives each number from 0 to 31 once: 0, 7, 14, 21,
// 28, 3 and so on. The comma fold runs left to right, which fixes the order of creation.
template <int... N>
void CreateServices(World& world, std::integer_sequence<int, N...>) {
  (world.Service<OrderedService<(N * 7) % 32>>(), ...);  // a scrambled order of 32 services
}

TEST(WorldServices, EndInTheReverseOrderOfTheirCreation) {
  // The list is global, so entries from an earlier run in the same process must go first.
  g_serviceEnds.clear();
  {
    // The inner block ends the world, and with it the services, before the list is checked.
    World world;
    CreateServices(world, std::make_integer_sequence<int, 32>());
  }
  std::vector<int> expected;
  for (int n = 31; n >= 0; --n) expected.push_back((n * 7) % 32);
  EXPECT_EQ(g_serviceEnds, expected);
}

TEST_F(Lifecycle, DelayedDestroyWaitsItsTime) {
  Object& a = world.CreateObject("A");
  Ref<Object> ref = &a;
  // Spends the first frame, whose delta is 0, so the delay below is counted from time 0.
  Frames(1);
  world.Destroy(&a, 0.5f);
  Frames(29);  // t = 29/60 < 0.5
  EXPECT_TRUE(ref);
  Frames(1);  // t = 0.5 exactly: due at this frame's destruction point
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, ScriptFaultEndsOnlyThatCallback) {
  Object& a = world.CreateObject("A");
  auto& p = a.AddComponent<Probe>();
  p.trace = &trace;
  Ref<Object> nothing;
  // Dereferencing the null reference throws out of Update. The world has to catch it, or the late
  // update of the same frame would not run.
  p.onUpdate = [&](Probe&) { nothing->SetActive(false); };
  Frames(2);
  EXPECT_TRUE(Traced("p:late@0"));
  EXPECT_TRUE(Traced("p:late@1"));
  // One line for each of the two frames: a repeated fault is reported again.
  EXPECT_EQ(logs.Count("NullReferenceException in Probe.Update on 'A'"), 2);
}

TEST_F(Lifecycle, FindByNamePathTagAndClass) {
  world.DeclareTag("PickAble");
  Object& level = world.CreateObject("Level4");
  Object& site = world.CreateObject("Site", &level);
  Object& spot = world.CreateObject("Position", &site);
  spot.SetTag("PickAble");
  // An undeclared tag is refused with a log line, and the object keeps the tag it had.
  spot.SetTag("NoSuchTag");
  EXPECT_EQ(spot.tag(), "PickAble");
  EXPECT_TRUE(logs.Contains("\"NoSuchTag\" is not a declared tag"));
  site.AddComponent<Probe>();
  EXPECT_EQ(world.Find("Position"), &spot);
  // Without a leading slash a path may begin at any depth. With one, its first name has to be a
  // root.
  EXPECT_EQ(world.Find("Site/Position"), &spot);
  EXPECT_EQ(world.Find("/Level4/Site/Position"), &spot);
  EXPECT_EQ(world.Find("/Site/Position"), nullptr);  // Site is not a root
  EXPECT_EQ(world.FindWithTag("PickAble"), &spot);
  EXPECT_EQ(world.FindObjectOfType<Probe>(), site.GetComponent<Probe>());
  EXPECT_EQ(level.FindChild("Site/Position"), &spot);
  // An index out of range gives null and a log line instead of a fault.
  EXPECT_EQ(level.GetChild(3), nullptr);
  EXPECT_TRUE(logs.Contains("GetChild: index 3 out of range"));
  EXPECT_EQ(spot.GetComponentInParent<Probe>(), site.GetComponent<Probe>());
  EXPECT_EQ(level.GetComponentInChildren<Probe>(), site.GetComponent<Probe>());
}

// The three references are described as fields and working is not, which lets the copy test show
// the difference.
class Linker : public Component {
  BW_CLASS(Linker)
 public:
  Ref<Object> inner, outer;
  Ref<Probe> probe;
  int working = 0;
};
void Linker::Describe(reflect::ClassBuilder<Linker>& c) {
  c.Field("inner", &Linker::inner).Field("outer", &Linker::outer).Field("probe", &Linker::probe);
}

TEST_F(Lifecycle, CopyRemapsInnerLinksAndKeepsOuterOnes) {
  Object& outside = world.CreateObject("Outside");
  Object& body = world.CreateObject("Body_3");
  Object& arm = world.CreateObject("Arm", &body);
  auto& l = body.AddComponent<Linker>();
  auto& probe = arm.AddComponent<Probe>();
  probe.label = "configured";
  l.inner = &arm;
  l.outer = &outside;
  l.probe = &probe;
  l.working = 7;
  body.SetLocalPosition({1, 2, 3});
  Object* copy = world.Instantiate(body);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Body_3(Clone)");
  Object* copyArm = copy->FindChild("Arm");
  ASSERT_NE(copyArm, nullptr);
  auto* cl = copy->GetComponent<Linker>();
  // The reference pointed inside the copied tree, so the copy must point at its own arm. A link
  // left on the original arm would tie the two bodies together.
  EXPECT_EQ(cl->inner.Get(), copyArm);
  // The target lies outside the copied tree and has no counterpart there, so both share it.
  EXPECT_EQ(cl->outer.Get(), &outside);
  // References to components are remapped in the same way as references to objects.
  EXPECT_EQ(cl->probe.Get(), copyArm->GetComponent<Probe>());
  EXPECT_EQ(copyArm->GetComponent<Probe>()->label, "configured");
  EXPECT_EQ(cl->working, 0);  // working fields start fresh
  EXPECT_EQ(copy->position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(world.Instantiate(*copy)->name(), "Body_3(Clone)(Clone)");
}

TEST_F(Lifecycle, SurvivorsOutliveSceneUnload) {
  Object& keep = world.CreateObject("Keep");
  Object& gone = world.CreateObject("Gone");
  Object& child = world.CreateObject("Child", &gone);
  world.DontDestroyOnLoad(&keep);
  // Refused because it is not a root, so the child is not kept.
  world.DontDestroyOnLoad(&child);
  EXPECT_TRUE(logs.Contains("DontDestroyOnLoad only works for root objects"));
  Ref<Object> rk = &keep, rg = &gone;
  // Unloading takes effect within the call: the references are checked without running a frame.
  world.UnloadScenes();
  EXPECT_TRUE(rk);
  EXPECT_FALSE(rg);
  EXPECT_EQ(world.Find("Keep"), &keep);
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {
TEST_F(Lifecycle, ManyRootsDestroyedAtOnceLeaveTheOthersInOrder) {
  std::vector<Ref<Object>> roots;
  for (int i = 0; i < 200; ++i) roots.push_back(&world.CreateObject("R" + std::to_string(i)));
  // Requests the end of all the even roots, which stay in place until the end of the next frame.
  for (int i = 0; i < 200; i += 2) world.Destroy(roots[i].Get());
  // A destroy callback that searches the scene while other roots are being removed.
  auto& probe = roots[1]->AddComponent<Probe>();
  // Adds R1 to the same destruction point from inside the update pass.
  probe.onUpdate = [&](Probe&) { world.Destroy(roots[1].Get()); };
  Frames(1);
  std::vector<std::string> names;
  world.VisitAll([&](Object& o) {
    names.push_back(o.name());
    return true;
  });
  // Of 200 roots, the 100 even ones and R1 are gone, which leaves 99.
  ASSERT_EQ(names.size(), 99u);
  EXPECT_EQ(names.front(), "R3");
  EXPECT_EQ(names.back(), "R199");
  // The survivors keep their order of creation: index 1 is R5 and index 98 is R199.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(names[i], "R" + std::to_string(3 + 2 * i));
  EXPECT_EQ(world.Find("R4"), nullptr);
  EXPECT_EQ(world.Find("R5")->name(), "R5");
}
}  // namespace
}  // namespace bw
