// The input file's crane helpers against a real crane: they bring the hook over an object and
// work the rope through its on-screen hold buttons, writing only the player's inputs.
#include "machines/crane_input_helpers.h"

#include <gtest/gtest.h>

#include "crane_rig.h"
#include "machines/FreakManager.h"
#include "platform/input/playthrough.h"
#include "platform/ui/ui.h"

namespace bw::game {
namespace {

// Checks the crane helpers at three levels: the steering function CraneOver on bare positions, the
// parser's answers to bad and good events, and whole event lists played on a rigged crane. The
// played tests go from JSON text through ParseInputFile to an InputPlayer, whose inputs then move
// the crane while the world steps. The fixture puts the rope buttons on a canvas before playing,
// because the rope events name them. Afterwards the tests read the hook's position, the logs and
// whatever input is left over.
TEST(CraneOverCommand, TurnsAndRunsTowardsTheTargetAndRestsWithinOneStep) {
  struct Case {
    const char* name;
    // The trolley hangs at 11 and the target lies at 0 in each row, yet "over" can still be
    // reached, so height plays no part.
    glm::vec3 trolley, target;
    // +1 slews towards growing yaw and +1 on the trolley runs away from the mast. From (0, 20) to
    // (10, 17.32) the radius stays 20 while the yaw goes from 0 to 30, hence +1 and 0.
    int slew, trolleyCmd;
  };
  // Mast at the origin; headings as yaw: +Z is 0, +X is 90.
  const Case cases[] = {
      {"over", {0, 11, 20}, {0, 0, 20}, 0, 0},
      {"targetClockwise", {0, 11, 20}, {10, 0, 17.32f}, +1, 0},
      {"targetAnticlockwise", {0, 11, 20}, {-10, 0, 17.32f}, -1, 0},
      {"shortestWayAcrossBehind", {-1, 11, -20}, {1, 0, -20}, -1, 0},
      {"fartherOut", {0, 11, 20}, {0, 0, 30}, 0, +1},
      {"closerIn", {0, 11, 20}, {0, 0, 8}, 0, -1},
      {"withinOneTrolleyStep", {0, 11, 20}, {0, 0, 20.09f}, 0, 0},
      {"withinOneSlewStep", {0, 11, 20}, {0.13f, 0, 20}, 0, 0},  // 0.37 degrees
      {"bothAtOnce", {0, 11, 20}, {20, 0, 20}, +1, +1},
  };
  for (const Case& c : cases) {
    const auto cmd = CraneOver({0, 0, 0}, c.trolley, c.target);
    EXPECT_EQ(cmd.slew, c.slew) << c.name;
    EXPECT_EQ(cmd.trolley, c.trolleyCmd) << c.name;
    EXPECT_EQ(cmd.over, c.slew == 0 && c.trolleyCmd == 0) << c.name;
  }
}

// Each row pairs a broken event with the path of the member at fault and a fragment of the reason.
// A missing member is reported at the event itself, since it has no path of its own.
TEST(CraneHelperFiles, ProblemsNameTheMember) {
  struct Case {
    const char* event;
    const char* where;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"craneOver": "X", "crane": "C"})", "/events/0", "needs \"trolley\""},
      {R"({"craneOver": "X", "crane": "C", "trolley": "T", "tolerance": -1})", "/events/0/tolerance",
       "metres"},
      {R"({"craneOver": "X", "crane": "C", "trolley": "T", "speed": 2})", "/events/0/speed",
       "unknown member"},
      {R"({"craneRope": "B", "hook": "H"})", "/events/0", "needs \"until\""},
      {R"({"craneRope": "B", "hook": "H", "until": {"near": 2}})", "/events/0/until/near",
       "unknown condition"},
      {R"({"craneRope": "B", "hook": "H", "until": {"above": "high"}})", "/events/0/until/above", "height"},
      {R"({"craneRope": "B", "hook": "H", "until": {"holds": "L"}, "pointer": 12})", "/events/0/pointer",
       "0 to 9"},
      // Past the 32-bit range: once read as pointer 1.
      {R"({"craneRope": "B", "hook": "H", "until": {"holds": "L"}, "pointer": 4294967297})",
       "/events/0/pointer", "0 to 9"},
      {R"({"craneRope": "B", "hook": "H", "until": {"above": 1e39}})", "/events/0/until/above", "height"},
      // The pump's aim reads its pointer with the same member reader.
      {R"({"pumpAim": "T", "base": "B", "nozzle": "N", "left": "L", "right": "R", "pointer": 4294967297})",
       "/events/0/pointer", "0 to 9"},
  };
  for (const Case& c : cases) {
    const auto load = input::ParseInputFile(std::string(R"({"events": [)") + c.event + "]}", "crane.json");
    ASSERT_FALSE(load.file) << c.event;
    // Exactly one problem is wanted, so a mistake that sets off a second message fails here. The
    // assert also protects the reads of errors[0] below.
    ASSERT_EQ(load.errors.size(), 1u) << c.event << "\n" << load.errors[0].Text();
    EXPECT_EQ(load.errors[0].where, c.where) << c.event;
    EXPECT_NE(load.errors[0].reason.find(c.reason), std::string::npos) << load.errors[0].Text();
  }
  const auto good = input::ParseInputFile(
      R"({"events": [{"craneOver": "X", "crane": "C", "trolley": "T", "timeout": 30},
                      {"craneRope": "B", "hook": "H", "until": {"released": "L"}, "hold": false}]})",
      "crane.json");
  ASSERT_TRUE(good.file) << good.errors.at(0).Text();
  EXPECT_TRUE(good.file->events[0].hold) << "helpers hold the timeline by default";
  EXPECT_FALSE(good.file->events[1].hold);
}

// A crane with FreakManager and its two rope buttons on a canvas, played by an input file.
class CraneHelpers : public test::CraneRig {
 protected:
  CraneHelpers() {
    world.Service<input::InputService>();
    ui = input::ConnectUi(world, {1280, 720});
    world.CreateObject("FreakManager").AddComponent<FreakManager>().Crane = crane;
    Object& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    panel->SetParent(&canvas);
    // The names cross over on purpose: the Down handlers shorten the rope, which raises the hook,
    // so the "up" button is wired to them.
    HoldButton("btnHookUp", {100, 100}, "DownPointerDown", "DownPointerUp");
    HoldButton("btnHookDown", {300, 100}, "UpPointerDown", "UpPointerUp");
    target = &world.CreateObject("Target");
    target->SetPosition({10.0f, 0.0f, 17.32f});  // 30 degrees round, 20 m out
  }
  // The events must finish within the given seconds, whether by success or by giving up. A failed
  // ASSERT leaves only this function, so the calling test goes on with its own checks.
  void Play(const std::string& events, double seconds) {
    auto load = input::ParseInputFile("{\"events\": [" + events + "]}", "crane.json");
    ASSERT_TRUE(load.file) << load.errors.at(0).Text();
    input::InputPlayer player(world, *load.file, ui);
    RunFor(seconds);
    EXPECT_TRUE(player.Finished());
  }
  // Height is dropped, leaving the horizontal miss between hook and target.
  glm::vec2 GroundOffset() const {
    const glm::vec3 d = hook->position() - target->position();
    return {d.x, d.z};
  }
  input::UiBridge ui;
  Object* target;
};

TEST_F(CraneHelpers, BringTheHookOverAnObjectThenLowerAndRaiseIt) {
  // The work fits well inside 8 s: 30 degrees at 0.4 a step take 1.5 s, lowering from 2 m to 1 m
  // about 0.4 s, and raising to 8 m at 0.05 a step about 2.8 s.
  Play(R"({"craneOver": "Target", "crane": "Crane", "trolley": "Trolley", "timeout": 10},
          {"craneRope": "btnHookDown", "hook": "Hook", "until": {"below": 1}, "timeout": 10},
          {"craneRope": "btnHookUp", "hook": "Hook", "until": {"above": 8}, "timeout": 10})",
       8);
  EXPECT_FALSE(logs.Contains("gave up"));
  // One slew step of 0.4 degrees at 20 m is 0.14 m and one trolley step is 0.1 m, together about
  // 0.17 m.
  EXPECT_LT(glm::length(GroundOffset()), 0.25f) << "over the target within a step of each motion";
  EXPECT_GE(hook->position().y, 8.0f);
  EXPECT_LT(hook->position().y, 8.3f) << "the button is let go at the height";
  EXPECT_EQ(crane->DownUpStat, 0);
  EXPECT_EQ(input::GetAxis("SCranRotateHor"), 0.0f);
  EXPECT_EQ(input::GetAxis("SCranRotateVer"), 0.0f);
  EXPECT_TRUE(logs.Contains("craneOver: over Target"));
}

TEST_F(CraneHelpers, AHookThatCannotGetThereGivesUpAndLetsGo) {
  target->SetPosition({-20.0f, 0.0f, 0.0f});  // 270 degrees round: past the slewing limit of -30
  // The second height is out of reach too, as the hook hangs below a trolley at 11 m. The timeouts
  // add up to 4 s, so both events have given up before the 5 s are over.
  Play(R"({"craneOver": "Target", "crane": "Crane", "trolley": "Trolley", "timeout": 3},
          {"craneRope": "btnHookUp", "hook": "Hook", "until": {"above": 20}, "timeout": 1})",
       5);
  EXPECT_EQ(logs.Count("gave up"), 2);
  EXPECT_EQ(input::GetAxis("SCranRotateHor"), 0.0f);
  EXPECT_EQ(crane->DownUpStat, 0) << "the rope button is released on giving up";
}

}  // namespace
}  // namespace bw::game
