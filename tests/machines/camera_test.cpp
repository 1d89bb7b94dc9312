// The player's camera: orbit and zoom from an input file within the limits, the reset, the
// views a machine offers, the hand back after a scripted move, the sphere-cast pull-in and the
// fading decor, and the configuration rules `beachworks check` reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "machines/CameraControl.h"
#include "machines/CameraView.h"
#include "platform/input/actions.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

class CameraTest : public test::WorldTest {
 protected:
  CameraTest() {
    world.Service<input::InputService>();
    machine.SetPosition({0, 0, 0});
    machine.AddComponent<physics::BoxCollider>().size = {2, 2, 4};
    auto& follow = rig.AddComponent<vehicles::FollowCamera>();
    follow.anchor = &machine;
    follow.offset = {0, 4, -8};  // looking at (0, 1, 0): 8.544 m back, 20.56° up
    follow.smoothTime = 0;
    follow.lookHeight = 1;
    control = &rig.AddComponent<CameraControl>();
    control->yawLimit = 60;
    control->minPitch = 10;
    control->maxPitch = 50;
    control->minZoom = 0.5f;
    control->maxZoom = 1.5f;
    camera = &rig.AddComponent<render::Camera>();
    camera->fieldOfView = 60;
  }

  glm::vec3 Look() const { return machine.position() + glm::vec3(0, 1, 0); }
  float Distance() const { return glm::distance(rig.position(), Look()); }
  float Elevation() const {
    const glm::vec3 v = rig.position() - Look();
    return glm::degrees(std::asin(v.y / glm::length(v)));
  }
  // Heading of the camera seen from the point looked at; the framing stands behind, at 180.
  float Heading() const {
    const glm::vec3 v = rig.position() - Look();
    return glm::degrees(std::atan2(v.x, v.z));
  }
  // The camera looks at the point it orbits.
  void ExpectLooksAtTheMachine(const std::string& when) const {
    const glm::vec3 towards = glm::normalize(Look() - rig.position());
    EXPECT_GT(glm::dot(rig.forward(), towards), 0.9999f) << when;
  }

  // A view of `of` on a new object `name` under `parent` at `at`: a chase (orbiting) view when
  // `lookAt` is given, else a fixed one.
  CameraView& View(const char* name, const char* title, Object& of, Object& parent, glm::vec3 at,
                   Object* lookAt = nullptr) {
    Object& o = world.CreateObject(name, &parent);
    o.SetLocalPosition(at);
    auto& v = o.AddComponent<CameraView>();
    v.title = title;
    v.machine = &of;
    v.lookAt = lookAt;
    return v;
  }

  // A tap of the view key, then a frame for the switch to show.
  void PressC() {
    input::PressKey(input::Key::C);
    Frames(1);
    input::ReleaseKey(input::Key::C);
    Frames(2);
  }

  static input::InputFile Parse(const std::string& text) {
    input::InputFileLoad load = input::ParseInputFile(text, "camera.json");
    if (!load.file) {
      ADD_FAILURE() << load.errors.at(0).Text();
      return {};
    }
    return *load.file;
  }

  Object& machine = world.CreateObject("Machine");
  Object& rig = world.CreateObject("Rig");
  CameraControl* control = nullptr;
  render::Camera* camera = nullptr;
  const float base = std::sqrt(3.0f * 3.0f + 8.0f * 8.0f);
  const float baseElevation = glm::degrees(std::atan2(3.0f, 8.0f));
};

TEST_F(CameraTest, AnInputFileOrbitsAndZoomsWithinTheLimitsAndResets) {
  input::InputPlayer player(world, Parse(R"({"events": [
      {"at": 0.5, "key": "B", "down": true}, {"at": 3.0, "key": "B", "down": false},
      {"at": 3.5, "key": "V", "down": true}, {"at": 4.0, "key": "V", "down": false},
      {"at": 4.5, "key": "Y", "down": true}, {"at": 6.0, "key": "Y", "down": false},
      {"at": 6.5, "wheel": -10},
      {"at": 7.0, "key": "Equals", "down": true}, {"at": 9.0, "key": "Equals", "down": false},
      {"at": 9.5, "drag": [600, 200], "to": [500, 300], "mouseButton": "right", "seconds": 0.5, "hold": false},
      {"at": 11.0, "axis": "CameraTilt", "value": -1, "for": 3},
      {"at": 14.5, "wheel": 2},
      {"at": 15.0, "key": "P"}
  ]})"));
  struct Check {
    double at;
    const char* what;
    float heading, elevation, distance;  // degrees, degrees, times the framing's distance
    float tolerance;                     // degrees
  };
  const Check checks[] = {
      {0.3, "the level's framing", 180, baseElevation, 1, 0.01f},
      {3.2, "orbited right to the 60 degree limit", -120, baseElevation, 1, 0.01f},
      {4.2, "back left by half a second", -165, baseElevation, 1, 1.6f},
      {6.2, "tilted up to the 50 degree limit", -165, 50, 1, 1.6f},
      {6.8, "wheeled out to the farthest zoom", -165, 50, 1.5f, 1.6f},
      {9.2, "zoomed in to the closest", -165, 50, 0.5f, 1.6f},
      // 100 px left and 100 px up at 0.25 degrees a pixel: 25 degrees left, 25 lower.
      {10.5, "dragged with the right button", 170, 25, 0.5f, 1.6f},
      {14.2, "tilted down to the 10 degree limit", 170, 10, 0.5f, 1.6f},
      {14.7, "two notches in stay at the closest", 170, 10, 0.5f, 1.6f},
      {15.3, "P: the level's framing again", 180, baseElevation, 1, 0.01f},
  };
  for (const Check& c : checks) {
    RunFor(c.at - world.timeDouble());
    float heading = Heading();
    if (c.heading > 90 && heading < -90) heading += 360;  // 180 and -180 are one heading
    EXPECT_NEAR(heading, c.heading, c.tolerance) << c.what;
    EXPECT_NEAR(Elevation(), c.elevation, c.tolerance) << c.what;
    EXPECT_NEAR(Distance(), base * c.distance, 0.01f) << c.what;
    ExpectLooksAtTheMachine(c.what);
  }
  EXPECT_TRUE(player.Finished());
  EXPECT_TRUE(logs.Contains("camera: the level's framing"));
}

// Each camera row drives its axis in its direction from each of its bindings, and shares no
// binding with any other row: the camera never moves a machine, nor a machine the camera.
TEST_F(CameraTest, EveryCameraRowDrivesItsAxisAndSharesNoBinding) {
  using input::Binding;
  input::ConnectPad(0);
  int rows = 0;
  for (const input::Action* a : input::Actions()) {
    if (a->group != "camera") continue;
    ++rows;
    ASSERT_FALSE(input::BindingsOf(a->id).empty()) << a->id;
    for (Binding b : input::BindingsOf(a->id)) {
      for (const input::Action* other : input::Actions()) {
        if (other == a) continue;
        for (Binding o : input::BindingsOf(other->id)) {
          EXPECT_FALSE(o == b) << a->id << " shares " << input::BindingName(b) << " with " << other->id;
        }
      }
      auto set = [&](bool down) {
        if (b.kind == Binding::Kind::Key)
          down ? input::PressKey(static_cast<input::Key>(b.code))
               : input::ReleaseKey(static_cast<input::Key>(b.code));
        if (b.kind == Binding::Kind::PadButton)
          input::SetPadButton(0, static_cast<input::PadButton>(b.code), down);
      };
      set(true);
      Frames(1);
      EXPECT_EQ(input::GetAxis(a->axis), static_cast<float>(a->sign))
          << a->id << " " << input::BindingName(b);
      set(false);
      Frames(1);
      EXPECT_EQ(input::GetAxis(a->axis), 0.0f) << a->id;
    }
  }
  EXPECT_EQ(rows, 8);  // both directions of orbit, tilt, zoom and view
}

TEST_F(CameraTest, AWallPullsTheCameraInAndLetsItOutAgain) {
  Frames(2);
  ASSERT_NEAR(Distance(), base, 0.01f);
  // A wall across the line of sight, 4 m behind the machine; the machine's own box is no wall.
  Object& wall = world.CreateObject("Wall");
  wall.SetPosition({0, 2, -5});
  wall.AddComponent<physics::BoxCollider>().size = {10, 6, 0.5f};
  Frames(3);                                       // the wall is in the world after the next fixed step
  const float wallDistance = 4.75f * base / 8.0f;  // along the sight line to the wall's face
  EXPECT_LT(Distance(), wallDistance - control->collisionRadius * 0.9f);
  EXPECT_GT(Distance(), CameraControl::kClosest - 1e-3f);
  EXPECT_GT(rig.position().z, -4.75f) << "in front of the wall, on the machine's side";
  ExpectLooksAtTheMachine("pulled in");
  world.Destroy(&wall);
  Frames(3);
  EXPECT_LT(Distance(), base - 0.5f) << "eases out, never jumps";
  RunFor(1);
  EXPECT_NEAR(Distance(), base, 0.01f);
}

TEST_F(CameraTest, ViewsOfTheMachineInUseAndTheHandBackAfterAScriptedMove) {
  // A hook camera on a trolley looking straight down, and a chase view behind the machine.
  Object& trolley = world.CreateObject("Trolley", &machine);
  trolley.SetLocalPosition({0, 12, 10});
  auto& hook = View("HookCamera", "hook camera", machine, trolley, {0, 0, 0});
  Object& mount = hook.GetObject();
  mount.SetLocalEulerAngles({90, 0, 0});
  hook.fieldOfView = 50;
  hook.turnLimit = 30;
  auto& chase = View("ChaseFar", "far chase", machine, machine, {0, 6, -16}, &machine);
  Object& chaseAt = chase.GetObject();
  chase.smoothTime = 0;
  // Another machine's view is not offered while the camera follows this one.
  Object& other = world.CreateObject("Other");
  other.SetPosition({30, 0, 0});
  auto& cab = View("Cab", "cab view", other, other, {0, 0, 0});
  Frames(2);

  PressC();
  ASSERT_EQ(control->view(), &hook);
  EXPECT_TRUE(logs.Contains("camera: hook camera"));
  EXPECT_NEAR(glm::distance(rig.position(), mount.position()), 0.0f, 1e-4f);
  EXPECT_NEAR(rig.forward().y, -1.0f, 1e-4f) << "looks down at the hook";
  EXPECT_FLOAT_EQ(camera->fieldOfView, 50);
  input::SetAxis(CameraControl::kOrbitAxis, 1);  // turning the look stops at the view's limit
  input::SetAxis(CameraControl::kZoomAxis, 1);
  RunFor(2);
  input::SetAxis(CameraControl::kOrbitAxis, 0);
  input::SetAxis(CameraControl::kZoomAxis, 0);
  Frames(1);
  EXPECT_FLOAT_EQ(control->yaw(), 30);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 50 * control->minZoom);

  PressC();
  ASSERT_EQ(control->view(), &chase);
  EXPECT_NEAR(glm::distance(rig.position(), chaseAt.position()), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60) << "the chase view's own field of view";

  PressC();
  EXPECT_EQ(control->view(), nullptr) << "after the last view, the framing";

  // Orbit away, then a hand-off turns the rig to the other machine: its framing plays.
  input::PressKey(input::Key::C);
  input::SetAxis(CameraControl::kOrbitAxis, 1);
  RunFor(0.5);
  input::ReleaseKey(input::Key::C);
  input::SetAxis(CameraControl::kOrbitAxis, 0);
  Frames(1);
  ASSERT_EQ(control->view(), &hook);
  rig.GetComponent<vehicles::FollowCamera>()->SetAnchor(&other);
  Frames(2);
  EXPECT_EQ(control->view(), nullptr);
  EXPECT_EQ(control->yaw(), 0);
  EXPECT_NEAR(glm::distance(rig.position(), other.position() + glm::vec3(0, 4, -8)), 0.0f, 1e-3f);
  PressC();
  EXPECT_EQ(control->view(), &cab) << "the other machine's views now";
}

// Stands for a machine's control pad on screen.
class PadShown : public Component {
  BW_CLASS(PadShown)
 public:
  void Update() override { input::NoteAxisOnScreen("SCranRotateHor"); }
};
void PadShown::Describe(reflect::ClassBuilder<PadShown>&) {}

// The crane is worked while the camera stays on the truck: its hook camera comes first, and goes
// when its pad does.
TEST_F(CameraTest, TheMachineWorkedComesFirstAndItsViewGoesWithItsPad) {
  auto& chase = View("ChaseNear", "near chase", machine, machine, {0, 3, -6}, &machine);
  Object& crane = world.CreateObject("Crane");
  crane.SetPosition({-20, 0, 0});
  auto& hook = View("HookCamera", "hook camera", crane, crane, {0, 12, 10});
  hook.whileAxisShown = "SCranRotateHor";
  auto& pad = world.CreateObject("CranePad").AddComponent<PadShown>();
  Frames(2);
  PressC();
  EXPECT_EQ(control->view(), &hook);
  PressC();
  EXPECT_EQ(control->view(), &chase);
  PressC();
  PressC();
  ASSERT_EQ(control->view(), &hook);
  pad.SetEnabled(false);
  Frames(3);
  EXPECT_EQ(control->view(), nullptr) << "the pad went, and the crane's view with it";
  PressC();
  EXPECT_EQ(control->view(), &chase);
}

TEST_F(CameraTest, DecorThatHidesTheMachineFadesAndComesBack) {
  Object& decor = world.CreateObject("Decor");
  auto palm = [&](const char* name, glm::vec3 at) -> Object& {
    Object& p = world.CreateObject(name, &decor);
    p.SetPosition(at);
    Object& leaves = world.CreateObject("Leaves", &p);
    leaves.SetLocalScale({3, 1.5f, 3});
    leaves.AddComponent<render::MeshRenderer>().mesh = render::Mesh::Sphere;
    return p;
  };
  Object& hiding = palm("Palm_0", {0, 2.5f, -4});  // on the sight line from (0, 4, -8) to (0, 1, 0)
  Object& aside = palm("Palm_1", {12, 2.5f, -4});
  control->fadeDecor = {&decor};
  control->fadeAlpha = 0.2f;
  control->fadeTime = 0.3f;
  Frames(1);  // Start collects the pieces
  RunFor(0.4);
  EXPECT_FLOAT_EQ(control->DecorAlpha(hiding), 0.2f);
  EXPECT_FLOAT_EQ(control->DecorAlpha(aside), 1.0f);
  const render::MeshRenderer& leaves = *hiding.GetComponentInChildren<render::MeshRenderer>();
  ASSERT_NE(leaves.sharedMaterial(), nullptr);
  EXPECT_TRUE(leaves.sharedMaterial()->transparent);
  EXPECT_NEAR(leaves.sharedMaterial()->color.w, 0.2f, 1e-6f);
  hiding.SetPosition({-12, 2.5f, -4});  // out of the way
  Frames(3);
  EXPECT_GT(control->DecorAlpha(hiding), 0.2f) << "fades back, not at once";
  RunFor(0.4);
  EXPECT_FLOAT_EQ(control->DecorAlpha(hiding), 1.0f);
  EXPECT_FALSE(leaves.sharedMaterial()->transparent);
  EXPECT_FLOAT_EQ(leaves.sharedMaterial()->color.w, 1.0f);
}

TEST_F(CameraTest, BadConfigurationsAreNamedAtTheirField) {
  struct Case {
    const char* name;
    std::function<void(CameraControl&, CameraView&)> spoil;
    std::string field, reason;  // reason: a part of it
  };
  const Case cases[] = {
      {"limits upside down", [](CameraControl& c, CameraView&) { c.minPitch = 85; }, "maxPitch",
       "is not above minPitch 85"},
      {"zoom past the machine", [](CameraControl& c, CameraView&) { c.minZoom = 0.05f; }, "minZoom",
       "0.05 is outside 0.1 to 1"},
      {"orbit beyond all round", [](CameraControl& c, CameraView&) { c.yawLimit = 200; }, "yawLimit",
       "outside"},
      {"a decor link to nothing", [](CameraControl& c, CameraView&) { c.fadeDecor = {nullptr}; }, "fadeDecor",
       "[0] links nothing"},
      {"decor holding the camera",
       [this](CameraControl& c, CameraView&) {
         rig.SetParent(&machine);
         c.fadeDecor = {&machine};
       },
       "fadeDecor", "holds the camera itself"},
      {"a view without a machine", [](CameraControl&, CameraView& v) { v.machine = nullptr; }, "machine",
       "needs the machine"},
      {"a view outside its machine", [this](CameraControl&, CameraView& v) { v.machine = &rig; }, "machine",
       "is not inside the machine"},
      {"an axis no control drives", [](CameraControl&, CameraView& v) { v.whileAxisShown = "SlewAxis"; },
       "whileAxisShown", "no control drives"},
      {"a view on the point it looks at",
       [](CameraControl&, CameraView& v) {
         v.lookAt = &v.GetObject();
         v.lookHeight = 0;
       },
       "lookAt", "less than 0.5 m"},
      {"a field of view past a fish eye", [](CameraControl&, CameraView& v) { v.fieldOfView = 170; },
       "fieldOfView", "outside 10 to 120"},
      {"no title", [](CameraControl&, CameraView& v) { v.title.clear(); }, "title", "needs a title"},
  };
  Object& mount = world.CreateObject("ChaseNear", &machine);
  mount.SetLocalPosition({0, 3, -6});
  for (const Case& c : cases) {
    auto& control2 = rig.AddComponent<CameraControl>();  // after the rig and the first control
    auto& v = mount.AddComponent<CameraView>();
    v.title = "near chase";
    v.machine = &machine;
    v.lookAt = &machine;
    std::vector<scenes::LoadChecked::Problem> problems;
    control2.CheckLoaded(world, problems);
    v.CheckLoaded(world, problems);
    EXPECT_TRUE(problems.empty()) << c.name << ": the good configuration already has " << problems.size();
    problems.clear();
    c.spoil(control2, v);
    control2.CheckLoaded(world, problems);
    v.CheckLoaded(world, problems);
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_EQ(problems[0].field, c.field) << c.name;
    EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << c.name << ": " << problems[0].reason;
    rig.SetParent(nullptr);
    world.Destroy(&control2);
    world.Destroy(&v);
    Frames(1);
  }
  // The rig must come first: a control before any rig names the order.
  Object& bare = world.CreateObject("Bare");
  auto& early = bare.AddComponent<CameraControl>();
  bare.AddComponent<vehicles::FollowCamera>();
  std::vector<scenes::LoadChecked::Problem> problems;
  early.CheckLoaded(world, problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].reason.find("the rig comes first"), std::string::npos) << problems[0].reason;
  EXPECT_NE(problems[1].reason.find("no Camera"), std::string::npos) << problems[1].reason;
}

}  // namespace
}  // namespace bw::game
