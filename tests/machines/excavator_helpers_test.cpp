// The input file's excavator helpers: the joint and reach commands on their own, the events'
// problems, and the helpers working a real excavator chain through its axes only.
#include "machines/excavator_input_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "excavator_rig.h"
#include "machines/FreakManager.h"
#include "platform/input/playthrough.h"

namespace bw::game {
namespace {

// Tests the excavator helpers from the inside out: the command for a single joint, the combined
// swing, boom and arm command for a target point, the parser's messages, and finally complete
// digging events. The reach tests use positions computed by Pose, so the right answer is known
// from the angles put in. The played tests build a chain of mounts and joints, link it to
// FreakManager, feed JSON events to an InputPlayer and then read joint angles, logs and axes. Each
// helper must leave its axes at zero, whether it succeeds or gives up.
TEST(ExcavatorJointCommand, TurnsTowardsTheAngleAndRestsWithinOneStep) {
  struct Case {
    float angle, target, step;
    int expect;
  };
  // The result is the sign of the plain difference, or 0 when that is less than a step. It does
  // not wrap: from -170 to 170 the answer is +1, the long way through zero, although crossing 180
  // would be shorter.
  const Case cases[] = {{10, 40, 2, 1},       {40, 10, 2, -1},       {39, 40, 2, 0},     {41.9f, 40, 2, 0},
                        {-170, 170, 0.8f, 1}, {170, -170, 0.8f, -1}, {0, 0.5f, 0.6f, 0}, {0, 0.7f, 0.6f, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(ExcavatorJointCommand(c.angle, c.target, c.step), c.expect) << c.angle << " to " << c.target;
}

// A reading of an excavator at the origin facing +Z: boom foot 1 m ahead and 2 m up, a 5 m
// boom and a 3 m arm at the given elevations (degrees), the scoop point a fixed step off the
// wrist. Turned by `swingDeg` about the axis.
ExcavatorReading Pose(float boomDeg, float armDeg, float swingDeg = 0) {
  const float r = 3.14159265f / 180.0f;
  // Places a point of the machine's vertical plane in the world: the distance ahead is split into
  // X and Z by the swing, with 0 along +Z and 90 along +X, and the height is kept.
  auto at = [&](float ahead, float up) {
    return glm::vec3(ahead * std::sin(swingDeg * r), up, ahead * std::cos(swingDeg * r));
  };
  const glm::vec2 foot(1, 2);
  const glm::vec2 elbow = foot + 5.0f * glm::vec2(std::cos(boomDeg * r), std::sin(boomDeg * r));
  // The arm's angle is measured from the horizontal, not from the boom, so raising the boom alone
  // in a pose changes the angle between the two.
  const glm::vec2 wrist = elbow + 3.0f * glm::vec2(std::cos(armDeg * r), std::sin(armDeg * r));
  // This offset does not turn with boom or arm, so the scoop point moves exactly as the wrist
  // does.
  const glm::vec2 scoop = wrist + glm::vec2(0.3f, -0.5f);
  ExcavatorReading p;
  p.axis = {0, 1, 0};
  p.forward = at(1, 0);
  p.boomFoot = at(foot.x, foot.y);
  p.elbow = at(elbow.x, elbow.y);
  p.wrist = at(wrist.x, wrist.y);
  p.scoop = at(scoop.x, scoop.y);
  return p;
}

// Most targets are the scoop point of another pose, so the expected signs follow from the change
// in angles. Pose(50, -40) raises both elevations by 10 and keeps the arm at -90 to the boom, so
// only the boom moves; Pose(40, -60) makes that -100, so only the arm does. The target 40 m ahead
// lies far beyond the 8 m of boom and arm: the boom sinks towards it and the arm unfolds.
TEST(ExcavatorReach, SwingsAndMovesBoomAndArmTowardsTheTarget) {
  struct Case {
    const char* name;
    glm::vec3 target;
    int swing, boom, arm;
  };
  const ExcavatorReading now = Pose(40, -50);
  const Case cases[] = {
      {"there", now.scoop, 0, 0, 0},
      {"clockwise", Pose(40, -50, 30).scoop, +1, 0, 0},
      {"anticlockwise", Pose(40, -50, -30).scoop, -1, 0, 0},
      {"shortestWayBehind", Pose(40, -50, 170).scoop, +1, 0, 0},
      {"boomHigher", Pose(50, -40).scoop, 0, +1, 0},  // the arm keeps its angle to the boom
      {"armLower", Pose(40, -60).scoop, 0, 0, -1},
      {"withinOneBoomStep", Pose(40.5f, -49.5f).scoop, 0, 0, 0},
      {"outOfReachStraightens", glm::vec3(0, 2, 40), 0, -1, +1},
  };
  for (const Case& c : cases) {
    const auto cmd = ExcavatorReach(now, c.target);
    EXPECT_EQ(cmd.swing, c.swing) << c.name;
    EXPECT_EQ(cmd.boom, c.boom) << c.name;
    EXPECT_EQ(cmd.arm, c.arm) << c.name;
    // The target counts as reached only when all three motions rest at once.
    EXPECT_EQ(cmd.there, c.swing == 0 && c.boom == 0 && c.arm == 0) << c.name;
  }
  // Two degrees more on the boom, about 5.8 m from foot to wrist, shift the scoop point by roughly
  // 0.2 m, which is inside the 0.5 m allowed.
  EXPECT_TRUE(ExcavatorReach(now, Pose(42, -48).scoop, 0.5f).there) << "a tolerance in metres widens it";
}

// Members are checked per event kind: "curl" is refused for a dump but accepted for a scoop in the
// good file below. Angles and distances are also checked for range, so a bucket at 200 or a
// clearance of 50 is an error.
TEST(ExcavatorHelperFiles, ProblemsNameTheMember) {
  struct Case {
    const char* event;
    const char* where;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"excavatorPose": "E"})", "/events/0", "needs at least one"},
      {R"({"excavatorPose": "E", "bucket": 200})", "/events/0/bucket", "degrees"},
      {R"({"excavatorPose": "E", "boom": "up"})", "/events/0/boom", "degrees"},
      {R"({"excavatorScoop": "Heap"})", "/events/0", "needs \"excavator\""},
      {R"({"excavatorScoop": "Heap", "excavator": "E", "depth": -1})", "/events/0/depth", "metres"},
      {R"({"excavatorScoop": "", "excavator": "E"})", "/events/0/excavatorScoop", "object path"},
      {R"({"excavatorDump": "Zone", "excavator": "E", "curl": 20})", "/events/0/curl", "unknown member"},
      {R"({"excavatorDump": "Zone", "excavator": "E", "clearance": 50})", "/events/0/clearance", "metres"},
  };
  for (const Case& c : cases) {
    const auto load = input::ParseInputFile(std::string(R"({"events": [)") + c.event + "]}", "dig.json");
    // An accepted bad event ends the test here, before the missing error would be read.
    ASSERT_FALSE(load.file) << c.event;
    ASSERT_EQ(load.errors.size(), 1u) << c.event << "\n" << load.errors[0].Text();
    EXPECT_EQ(load.errors[0].where, c.where) << c.event;
    EXPECT_NE(load.errors[0].reason.find(c.reason), std::string::npos) << load.errors[0].Text();
  }
  const auto good = input::ParseInputFile(
      R"({"events": [{"excavatorPose": "E", "swing": -30, "timeout": 10},
                      {"excavatorScoop": "Heap", "excavator": "E", "curl": 30, "depth": 0.5},
                      {"excavatorDump": "Zone", "excavator": "E", "open": 100, "hold": false}]})",
      "dig.json");
  ASSERT_TRUE(good.file) << good.errors.at(0).Text();
  EXPECT_TRUE(good.file->events[0].hold) << "helpers hold the timeline by default";
  EXPECT_FALSE(good.file->events[2].hold);
}

// The excavator's chain as its prefab builds it (mounts turning the joints' X axes forward and
// setting their rest angles), driven only through FreakManager; a heap ahead, a zone with three
// heaps to the right.
class ExcavatorHelpers : public test::GameTest {
 protected:
  ExcavatorHelpers() {
    Prefs()._level = 2;
    world.DeclareTag("PickAble");
    world.Service<input::InputService>();
    ui = input::ConnectUi(world, {1280, 720});
    Object& root = world.CreateObject("Excavator");
    root.SetPosition({0.0f, 1.0f, 0.0f});
    root.AddComponent<physics::Rigidbody>().isKinematic = true;
    body = &world.CreateObject("Body", &root);
    Object& boomMount = world.CreateObject("BoomMount", body);
    boomMount.SetLocalPosition({0.0f, 1.2f, 0.9f});
    // The rest angle sits in the mount, so the boom points 45 degrees up while its own Z angle
    // reads 0. The pose test relies on that zero to show that the boom did not move.
    boomMount.SetLocalEulerAngles({0.0f, -90.0f, 45.0f});
    boom = &world.CreateObject("Boom", &boomMount);
    Object& armMount = world.CreateObject("ArmMount", boom);
    armMount.SetLocalPosition({5.0f, 0.0f, 0.0f});
    armMount.SetLocalEulerAngles({0.0f, 0.0f, -100.0f});
    arm = &world.CreateObject("Arm", &armMount);
    Object& bucketMount = world.CreateObject("BucketMount", arm);
    bucketMount.SetLocalPosition({3.0f, 0.0f, 0.0f});
    bucketMount.SetLocalEulerAngles({0.0f, 0.0f, -100.0f});
    bucket = &world.CreateObject("Bucket", &bucketMount);
    // Unlike boom and arm, the bucket starts with an angle of its own, so a pose of 40 has to turn
    // it by 50 degrees.
    bucket->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    Object& scoop = world.CreateObject("Scoop", bucket);
    scoop.SetLocalPosition({0.55f, -0.3f, 0.0f});
    auto& trigger = scoop.AddComponent<physics::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {1.1f, 0.9f, 1.0f};
    excavator = &test::AddExcavator(root, body, boom, arm, bucket);
    world.CreateObject("FreakManager").AddComponent<FreakManager>().excavator = excavator;

    Object& base = world.CreateObject("PileBase");
    base.SetPosition({0.0f, 3.0f, 7.0f});
    // The heap is a child of the base, so moving the base carries it along. Its world height is 3
    // - 2.75 = 0.25 m, at 7 m ahead of the machine.
    heap = &world.CreateObject("Heap", &base);
    heap->SetTag("PickAble");
    heap->SetLocalPosition({0.0f, -2.75f, 0.0f});
    heap->SetLocalScale({5.0f, 4.0f, 5.0f});
    heap->AddComponent<physics::SphereCollider>().radius = 0.4f;

    Object& loader = world.CreateObject("Loader");
    loader.SetPosition({5.5f, 1.0f, 0.0f});
    loader.AddComponent<physics::Rigidbody>().isKinematic = true;
    zone = &world.CreateObject("Thrower", &loader);
    // With the loader at height 1 the zone's centre is 3 m up and 5.5 m to the right, so the
    // machine has to swing about 90 degrees after digging straight ahead.
    zone->SetLocalPosition({0.0f, 2.0f, 0.0f});
    auto& box = zone->AddComponent<physics::BoxCollider>();
    box.isTrigger = true;
    box.size = {3.4f, 1.2f, 2.4f};
    // The heaps start hidden, and a dump is recognised by the first one becoming active.
    for (int i = 0; i < 3; ++i) world.CreateObject("Heap_" + std::to_string(i), zone).SetActive(false);
  }
  void Play(const std::string& events, double seconds) {
    auto load = input::ParseInputFile("{\"events\": [" + events + "]}", "dig.json");
    ASSERT_TRUE(load.file) << load.errors.at(0).Text();
    input::InputPlayer player(world, *load.file, ui);
    RunFor(seconds);
    EXPECT_TRUE(player.Finished());
  }
  // Euler angles may read back as 0 to 360; this turns 330 into -30 so that they compare with
  // signed targets, and leaves 180 itself unchanged.
  static float Signed(float deg) { return deg > 180.0f ? deg - 360.0f : deg; }
  // An axis left away from zero would keep the machine moving after its event has ended.
  void ExpectAxesAtRest() {
    for (const char* axis : {"ExcvatorHor", "ExcvatorVer", "ArmHandVer", "ArmHandHor"})
      EXPECT_EQ(input::GetAxis(axis), 0.0f) << axis;
  }
  input::UiBridge ui;
  Object *body, *boom, *arm, *bucket, *heap, *zone;
  ExcavatorControl* excavator;
};

TEST_F(ExcavatorHelpers, APoseTurnsTheNamedJointsOnly) {
  // The run is shorter than the event's timeout, so finishing in time means the pose was reached
  // rather than given up.
  Play(R"({"at": 0.1, "excavatorPose": "Excavator", "swing": 30, "bucket": 40, "timeout": 10})", 4);
  // The tolerances are one step of each joint, 0.8 for the swing and 2 for the bucket, plus a
  // little for rounding.
  EXPECT_NEAR(Signed(body->localEulerAngles().y), 30.0f, 0.81f);
  EXPECT_NEAR(Signed(bucket->localEulerAngles().z), 40.0f, 2.01f);
  EXPECT_NEAR(Signed(boom->localEulerAngles().z), 0.0f, 1e-3f) << "the boom was not named";
  EXPECT_TRUE(logs.Contains("excavatorPose: at the pose"));
  ExpectAxesAtRest();
}

TEST_F(ExcavatorHelpers, ScoopFromTheHeapThenDumpIntoTheZone) {
  // The dump has no time of its own: the scoop holds the timeline, so the dump begins once the
  // scoop is done and the bucket is loaded.
  Play(R"({"at": 0.1, "excavatorScoop": "Heap", "excavator": "Excavator", "timeout": 20},
          {"excavatorDump": "Thrower", "excavator": "Excavator", "timeout": 20})",
       30);
  EXPECT_FALSE(logs.Contains("gave up"));
  // These two messages come from the machine rather than the helper, so they show that sand was
  // really picked up and dropped.
  EXPECT_EQ(logs.Count("Excavator: scooped sand from 'Heap'"), 1);
  EXPECT_EQ(logs.Count("Excavator: heap 1 of 3"), 1);
  EXPECT_TRUE(zone->GetChild(0)->activeSelf());
  EXPECT_TRUE(logs.Contains("excavatorDump: done at Thrower"));
  ExpectAxesAtRest();
}

TEST_F(ExcavatorHelpers, AHeapOutOfReachGivesUpAndLetsGo) {
  // From a boom foot 0.9 m ahead, 5 m of boom, 3 m of arm and the short scoop offset end below 10
  // m, so a heap at 30 m cannot be touched.
  heap->parent()->SetPosition({0.0f, 3.0f, 30.0f});
  // The timeout ends at about 5.1 s, leaving almost two seconds for the release to show.
  Play(R"({"at": 0.1, "excavatorScoop": "Heap", "excavator": "Excavator", "timeout": 5})", 7);
  EXPECT_EQ(logs.Count("gave up"), 1);
  EXPECT_FALSE(excavator->picked);
  ExpectAxesAtRest();
}

}  // namespace
}  // namespace bw::game
