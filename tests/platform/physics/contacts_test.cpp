// Who hears about a contact, when, and in which order.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace bw {
namespace {

using physics::Rigidbody;
using test::ContactLog;
using Body = test::PhysicsTest::Body;

// One pairing of bodies and trigger flags for A and B, with the events it should bring; where both
// event flags are false the pair must stay silent.
struct MatrixCase {
  const char* name;
  Body a, b;
  bool triggerA, triggerB;
  bool triggerEvents, collisionEvents;
};

// The rows follow two rules. Trigger events need a trigger on at least one side and a body on at
// least one side, kinematic being enough. Collision events need no trigger on either side and at
// least one dynamic body. No row expects both.
const MatrixCase kMatrix[] = {
    {"noneNone", Body::None, Body::None, false, false, false, false},
    {"noneNoneTrigger", Body::None, Body::None, true, false, false, false},
    {"noneKinematic", Body::None, Body::Kinematic, false, false, false, false},
    {"noneKinematicTrigger", Body::None, Body::Kinematic, true, false, true, false},
    {"noneKinematicTriggerOnBody", Body::None, Body::Kinematic, false, true, true, false},
    {"noneDynamic", Body::None, Body::Dynamic, false, false, false, true},
    {"noneDynamicTrigger", Body::None, Body::Dynamic, true, false, true, false},
    {"kinematicKinematic", Body::Kinematic, Body::Kinematic, false, false, false, false},
    {"kinematicKinematicTrigger", Body::Kinematic, Body::Kinematic, false, true, true, false},
    {"kinematicDynamic", Body::Kinematic, Body::Dynamic, false, false, false, true},
    {"kinematicDynamicTrigger", Body::Kinematic, Body::Dynamic, true, false, true, false},
    {"dynamicDynamic", Body::Dynamic, Body::Dynamic, false, false, false, true},
    {"dynamicDynamicBothTriggers", Body::Dynamic, Body::Dynamic, true, true, true, false},
    {"noneNoneBothTriggers", Body::None, Body::None, true, true, false, false},
};

// Runs the same sequence of steps once for each row of the table, in the fixture's world.
class ContactMatrix : public test::PhysicsTest, public testing::WithParamInterface<MatrixCase> {};

// A stands still; B is put against it before step 3 and taken away before step 6. Dynamic bodies
// are frozen without gravity so that nothing but the teleports moves them.
TEST_P(ContactMatrix, EnterStayExitBySteps) {
  const MatrixCase& c = GetParam();
  Physics().SetGravity(glm::vec3(0.0f));
  Object& a = Box("A", {0, 0, 0}, glm::vec3(1.0f), c.a, c.triggerA);
  Object& b = Box("B", {0, 50, 0}, glm::vec3(1.0f), c.b, c.triggerB);
  for (Object* o : {&a, &b})
    if (auto* rb = o->GetComponent<Rigidbody>()) rb->constraints = physics::RigidbodyConstraints::FreezeAll;
  Log(a, "a");
  Log(b, "b");
  Steps(2);
  // Two 1 m boxes with centres 0.9 apart overlap by 0.1; at 50 they are well clear.
  b.SetPosition({0, 0.9f, 0});
  Steps(3);
  b.SetPosition({0, 50, 0});
  Steps(2);

  std::vector<std::string> expected;
  auto add = [&](const char* kind) {
    const std::string k = kind;
    // Within a step A is told before B, as its collider joined first. The boxes overlap in steps
    // 3, 4 and 5, giving one enter and two stays; step 6 finds them apart and gives the exit.
    expected.insert(expected.end(), {"a:" + k + "Enter(B)@3", "b:" + k + "Enter(A)@3", "a:" + k + "Stay(B)@4",
                                     "b:" + k + "Stay(A)@4", "a:" + k + "Stay(B)@5", "b:" + k + "Stay(A)@5",
                                     "a:" + k + "Exit(B)@6", "b:" + k + "Exit(A)@6"});
  };
  if (c.triggerEvents) add("Trigger");
  if (c.collisionEvents) add("Collision");
  EXPECT_EQ(trace, expected);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, ContactMatrix, testing::ValuesIn(kMatrix),
                         [](const auto& info) { return std::string(info.param.name); });

using Contacts = test::PhysicsTest;

// Leaving the world by deactivation, disabling or destruction sends no exit to either side;
// coming back while still overlapping starts with a fresh enter.
TEST_F(Contacts, LeavingInsideSendsNoExitAndReturningEntersAgain) {
  // The first two ways can be undone and the other two cannot, which is what comesBack records.
  enum class How { Deactivate, DisableCollider, Destroy, DestroyCollider };
  struct Case {
    const char* name;
    How how;
    bool comesBack;
  };
  const Case cases[] = {{"deactivate", How::Deactivate, true},
                        {"disable", How::DisableCollider, true},
                        {"destroy", How::Destroy, false},
                        {"destroyCollider", How::DestroyCollider, false}};
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    World w;
    auto& physics = physics::PhysicsWorld::Of(w);
    // Counts physics steps, not calls of World::Step, because the expected events carry the
    // physics step number.
    auto steps = [&](int n) {
      const uint64_t end = physics.stepCount() + n;
      while (physics.stepCount() < end) w.Step(World::kFixedDelta);
    };
    Object& zone = w.CreateObject("Zone");
    zone.AddComponent<physics::BoxCollider>().isTrigger = true;
    auto& zoneLog = zone.AddComponent<ContactLog>();
    zoneLog.out = &seen;
    zoneLog.label = "zone";
    Object& truck = w.CreateObject("Truck");
    truck.SetPosition({0, 0.5f, 0});
    auto& box = truck.AddComponent<physics::BoxCollider>();
    truck.AddComponent<Rigidbody>().isKinematic = true;
    auto& truckLog = truck.AddComponent<ContactLog>();
    truckLog.out = &seen;
    truckLog.label = "truck";
    // A Ref can still be asked about its target after that is destroyed, which the plain
    // references above do not allow.
    Ref<Object> truckRef = &truck;
    Ref<physics::Collider> boxRef = &box;
    steps(2);
    ASSERT_EQ(seen.size(), 4u) << c.name;  // enter at 1 and stay at 2, both sides
    seen.clear();
    switch (c.how) {
      case How::Deactivate:
        truck.SetActive(false);
        break;
      case How::DisableCollider:
        box.SetEnabled(false);
        break;
      case How::Destroy:
        w.Destroy(&truck);
        break;
      case How::DestroyCollider:
        w.Destroy(&box);
        break;
    }
    // IsGone covers inactive and disabled as well as destroyed. The collider is gone in all four
    // cases; the truck is gone when it was deactivated or destroyed, but not when just its
    // collider was taken away.
    EXPECT_TRUE(physics::IsGone(boxRef)) << c.name;
    EXPECT_EQ(physics::IsGone(truckRef), c.how == How::Deactivate || c.how == How::Destroy) << c.name;
    // Steps 3 to 5. An exit or a leftover stay would show up here, on either side.
    steps(3);
    EXPECT_TRUE(seen.empty()) << c.name << ": " << (seen.empty() ? "" : seen[0]);
    if (!c.comesBack) continue;
    if (c.how == How::Deactivate) truck.SetActive(true);
    if (c.how == How::DisableCollider) box.SetEnabled(true);
    // The same Ref is live again once its target is back; it did not have to be set anew.
    EXPECT_FALSE(physics::IsGone(boxRef));
    // Nothing has moved since step 2, yet the pair begins anew at step 6 with an enter instead of
    // a stay.
    steps(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"zone:TriggerEnter(Truck)@6", "truck:TriggerEnter(Zone)@6"}))
        << c.name;
  }
}

// The zone reaches 1.5 m from its centre, so the hook at (0.5, 0.5, 0) is inside without having
// crossed the border in a step. Three steps have run by then, so the enter carries number 4.
TEST_F(Contacts, TeleportIntoTriggerEntersAtTheNextStep) {
  Object& zone = Box("Zone", {0, 0, 0}, glm::vec3(3.0f), Body::None, true);
  Log(zone, "zone");
  Object& hook = Box("Hook", {20, 0, 0}, glm::vec3(0.5f), Body::Kinematic);
  Steps(3);
  EXPECT_TRUE(trace.empty());
  hook.SetPosition({0.5f, 0.5f, 0});
  EXPECT_TRUE(trace.empty());  // not inside the call
  Steps(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"zone:TriggerEnter(Hook)@4"}));
}

// One step with every kind of event: triggers before collisions; exits, then enters, then
// stays; stays in the order the pairs began.
TEST_F(Contacts, DispatchOrderWithinOneStep) {
  Physics().SetGravity(glm::vec3(0.0f));
  Object& zone = Box("Zone", {0, 0, 0}, glm::vec3(10.0f, 1.0f, 1.0f), Body::None, true);
  Log(zone, "zone");
  Object& wall = Box("Wall", {0, -5, 0}, glm::vec3(10.0f, 1.0f, 1.0f));
  Log(wall, "wall");
  // Freezing keeps the boxes where they are put, even when they overlap something. They are
  // dynamic because the wall is static, and a kinematic body against a static collider brings no
  // collision events.
  auto frozen = [&](const char* name, glm::vec3 p) -> Object& {
    Object& o = Box(name, p, glm::vec3(1.0f), Body::Dynamic);
    o.GetComponent<Rigidbody>()->constraints = physics::RigidbodyConstraints::FreezeAll;
    return o;
  };
  Object& second = frozen("Second", {3, 30, 0});
  frozen("First", {-3, 0, 0});
  Object& leaving = frozen("Leaving", {0, 0, 0});
  Object& late = frozen("Late", {30, 0, 0});
  Object& bumper = frozen("Bumper", {0, -4.1f, 0});  // against the wall
  // Begins the pairs of First, Leaving and Bumper. Second follows in step 2, which makes its pair
  // younger than First's.
  Steps(1);
  second.SetPosition({3, 0, 0});  // begins after First although it was made before
  Steps(1);
  trace.clear();
  leaving.SetPosition({0, 30, 0});
  late.SetPosition({1.5f, 0, 0});
  // The wall's top is at -4.5 and the bumper's underside moves from -4.6 to -4.55, so the overlap
  // shrinks but the pair goes on.
  bumper.SetPosition({0, -4.05f, 0});  // still touching
  Steps(1);
  // The bumper's pair began in step 1, before Second's, yet its stay comes last because collisions
  // are sent after triggers.
  const std::vector<std::string> expected = {"zone:TriggerExit(Leaving)@3", "zone:TriggerEnter(Late)@3",
                                             "zone:TriggerStay(First)@3", "zone:TriggerStay(Second)@3",
                                             "wall:CollisionStay(Bumper)@3"};
  EXPECT_EQ(trace, expected);
}

// More touching pairs than a level has (the bookkeeping outgrows its short list): each pair
// still begins once, stays in the order it began, and ends alone; one that comes back begins
// afresh after those going on.
TEST_F(Contacts, ManyPairsKeepTheirOrderAndEndAlone) {
  // 40 hooks stand 2 m apart from x = -40 to 38, inside a zone 84 m wide that reaches from -42 to
  // 42. At 0.5 m across they do not touch each other.
  constexpr int kHooks = 40;
  Object& zone = Box("Zone", {0, 0, 0}, glm::vec3(2.0f * kHooks + 4.0f, 2.0f, 2.0f), Body::None, true);
  Log(zone, "zone");
  std::vector<Object*> hooks;
  for (int i = 0; i < kHooks; ++i)
    hooks.push_back(
        &Box("H" + std::to_string(i), {2.0f * i - kHooks, 0, 0}, glm::vec3(0.5f), Body::Kinematic));
  // Builds the lines expected for one event in one step, in index order, for the hooks that pick
  // accepts. Index order is also the order in which the pairs of one step begin, as the hooks were
  // made in it.
  auto events = [&](const std::string& event, int step, auto&& pick) {
    std::vector<std::string> out;
    for (int i = 0; i < kHooks; ++i)
      if (pick(i)) out.push_back("zone:" + event + "(H" + std::to_string(i) + ")@" + std::to_string(step));
    return out;
  };
  auto all = [](int) { return true; };
  auto odd = [](int i) { return i % 2 == 1; };
  auto even = [](int i) { return i % 2 == 0; };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Steps(2);
  EXPECT_EQ(trace, join(events("TriggerEnter", 1, all), events("TriggerStay", 2, all)));
  trace.clear();
  // The odd hooks leave upwards and later return to the same x, so what changes is the age of
  // their pairs and not their place.
  for (int i = 1; i < kHooks; i += 2) hooks[i]->SetPosition({2.0f * i - kHooks, 50, 0});
  Steps(1);
  EXPECT_EQ(trace, join(events("TriggerExit", 3, odd), events("TriggerStay", 3, even)));
  trace.clear();
  for (int i = 1; i < kHooks; i += 2) hooks[i]->SetPosition({2.0f * i - kHooks, 0, 0});
  // Step 4 sends the enters of the returned hooks before the stays of those that remained. In step
  // 5 the even pairs, which began in step 1, come before the odd ones from step 4, although their
  // numbers interleave.
  Steps(2);
  EXPECT_EQ(trace, join(join(events("TriggerEnter", 4, odd), events("TriggerStay", 4, even)),
                        join(events("TriggerStay", 5, even), events("TriggerStay", 5, odd))));
}

// A collider below a body belongs to it: its events reach the collider's object and the body's
// object, once each; disabled scripts hear them too.
TEST_F(Contacts, ChildColliderReportsToItsObjectAndItsBody) {
  // The body sits on the truck and the collider on the bed below it. Load has no body, so the
  // truck's kinematic one is what lets the trigger report at all.
  Object& truck = world.CreateObject("Truck");
  truck.SetPosition({0, 0.5f, 0});
  truck.AddComponent<Rigidbody>().isKinematic = true;
  Log(truck, "truck").SetEnabled(false);
  Object& bed = world.CreateObject("Bed", &truck);
  auto& bedBox = bed.AddComponent<physics::BoxCollider>();
  bedBox.isTrigger = true;
  Log(bed, "bed");
  Object& load = Box("Load", {0, 1.0f, 0});
  Steps(1);
  // The collider's own object hears first, then the body's, with one enter each. The truck's log
  // is disabled and still records its line.
  EXPECT_EQ(trace, (std::vector<std::string>{"bed:TriggerEnter(Load)@1", "truck:TriggerEnter(Load)@1"}));
  EXPECT_EQ(bedBox.attachedRigidbody(), truck.GetComponent<Rigidbody>());
  (void)load;
}

// Keeps a copy of the first collision it is told of in a variable of the test, which has to
// outlive the callbacks. Later enters are ignored, so a bounce cannot replace the values of the
// first impact.
class FirstCollision : public Component {
  BW_CLASS(FirstCollision)
 public:
  std::optional<physics::Collision>* out = nullptr;
  void OnCollisionEnter(const physics::Collision& c) override {
    if (!*out) *out = c;
  }
};
void FirstCollision::Describe(reflect::ClassBuilder<FirstCollision>&) {}

TEST_F(Contacts, CollisionCarriesOtherSideContactsAndRelativeVelocity) {
  Box("Ground", {0, -0.5f, 0}, glm::vec3(20.0f, 1.0f, 20.0f));
  Object& crate = Box("Crate", {0, 1.0f, 0}, glm::vec3(1.0f), Body::Dynamic);
  std::optional<physics::Collision> first;
  crate.AddComponent<FirstCollision>().out = &first;
  // The crate falls 0.5 m, which takes about 0.32 s or 16 steps, and lands at roughly 3.1 m/s. 40
  // steps leave room for that, and the bound of -2 below is loose enough for the coarse steps.
  Steps(40);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->object.Get()->name(), "Ground");
  // The ground is a static collider without a body, so this field is null.
  EXPECT_EQ(first->rigidbody.Get(), nullptr);
  ASSERT_FALSE(first->contacts.empty());
  for (const auto& p : first->contacts) {
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // out of the ground, towards the crate
    EXPECT_NEAR(p.point.y, 0.0f, 0.02f);
    EXPECT_EQ(p.thisCollider.Get(), crate.GetComponent<physics::Collider>());
  }
  EXPECT_LT(first->relativeVelocity.y, -2.0f);  // falling: ours minus the ground's
}

// Of a pair, the collider that joined the world first is told first.
TEST_F(Contacts, DestroyInCallbackStopsTheOtherSide) {
  Object& zone = Box("Destination", {0, 0, 0}, glm::vec3(4.0f), Body::None, true);
  Object& truck = Box("Truck", {0, 0, 0}, glm::vec3(1.0f), Body::Kinematic);
  // The car touches the truck as well, but two kinematic bodies without triggers send each other
  // nothing, so the trace holds just the pairs with the zone.
  Object& car = Box("Car", {1, 0, 0}, glm::vec3(1.0f), Body::Kinematic);
  // Runs inside the zone's callback, before the truck's side of the same pair has been sent. With
  // the truck destroyed there, its own enter is dropped and no stay or exit follows, while the
  // car's pair goes on as usual.
  Log(zone, "zone").onEvent = [](ContactLog& self, const std::string& event, Object& other) {
    if (event == "TriggerEnter" && other.name() == "Truck") self.GetWorld().Destroy(&other);
  };
  Log(truck, "truck");
  Log(car, "car");
  Steps(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"zone:TriggerEnter(Truck)@1", "zone:TriggerEnter(Car)@1",
                                             "car:TriggerEnter(Destination)@1", "zone:TriggerStay(Car)@2",
                                             "car:TriggerStay(Destination)@2", "zone:TriggerStay(Car)@3",
                                             "car:TriggerStay(Destination)@3"}));
}

TEST_F(Contacts, FaultInOneCallbackDoesNotStopTheOthers) {
  Object& zone = Box("Zone", {0, 0, 0}, glm::vec3(4.0f), Body::None, true);
  Object& truck = Box("Truck", {0, 0, 0}, glm::vec3(1.0f), Body::Kinematic);
  // The event is in the trace although this handler fails, because the log writes its line before
  // calling the handler. The call through an empty Ref raises the fault.
  Log(zone, "zone").onEvent = [](ContactLog&, const std::string&, Object&) {
    Ref<Object> none;
    none->name();
  };
  Log(truck, "truck");
  Steps(1);
  // The truck still gets its side of the pair, and the fault is logged once with the callback and
  // the object it came from.
  EXPECT_EQ(trace, (std::vector<std::string>{"zone:TriggerEnter(Truck)@1", "truck:TriggerEnter(Zone)@1"}));
  EXPECT_EQ(logs.Count("NullReferenceException in ContactLog.OnTriggerEnter on 'Zone'"), 1);
}

// Physics engines often put a resting body to sleep, which could end its stays. After 200 steps,
// most of them at rest, the next one must still send a stay.
TEST_F(Contacts, BodiesNeverSleep) {
  Box("Ground", {0, -0.5f, 0}, glm::vec3(20.0f, 1.0f, 20.0f));
  Object& crate = Box("Crate", {0, 0.5f, 0}, glm::vec3(1.0f), Body::Dynamic);
  Log(crate, "c");
  Steps(200);  // four seconds at rest
  trace.clear();
  Steps(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"c:CollisionStay(Ground)@201"}));
}

}  // namespace
}  // namespace bw
