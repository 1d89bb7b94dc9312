// The input-file player: event timing on the game-time axis, holds, waits, UI events, drags,
// the autopilot against a simple vehicle, and byte-identical logs for the same file and seed.
#include "platform/input/playthrough.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/input/headless.h"
#include "platform/os/outcome.h"
#include "support/world_fixture.h"

namespace bw::input {
namespace {

InputFile Parse(const std::string& text) {
  InputFileLoad load = ParseInputFile(text, "test.json");
  if (!load.file) {
    ADD_FAILURE() << load.errors.at(0).Text();
    return {};
  }
  return *load.file;
}

// Writes a trace line whenever what it watches changes, with the frame and its game time.
class Watcher : public Component {
  BW_CLASS(Watcher)
 public:
  std::vector<std::string>* trace = nullptr;
  std::vector<std::string> axes{"Vertical"};
  void Update() override {
    for (size_t i = 0; i < axes.size(); ++i) {
      const float v = GetAxis(axes[i]);
      if (last_.size() <= i) last_.push_back(0.0f);
      if (v != last_[i]) Note(axes[i] + "=" + std::to_string(static_cast<int>(v)));
      last_[i] = v;
    }
    if (GetKeyDown(Key::Space)) Note("Space down");
    if (GetKeyUp(Key::Space)) Note("Space up");
    for (const Touch& t : Touches()) {
      const char* phases[] = {"began", "moved", "stationary", "ended", "cancelled"};
      Note(std::string("touch ") + phases[static_cast<int>(t.phase)] + " " +
           std::to_string(static_cast<int>(t.position.x)));
    }
  }
  void Note(const std::string& what) {
    trace->push_back(what + " @" + std::to_string(GetWorld().frameCount()));
  }

 private:
  std::vector<float> last_;
};
void Watcher::Describe(reflect::ClassBuilder<Watcher>&) {}

// Logs a line at a given game time.
class Announcer : public Component {
  BW_CLASS(Announcer)
 public:
  double at = 0;
  std::string text;
  void Update() override {
    if (!said_ && GetWorld().timeDouble() >= at - 1e-9) {
      log::Line(text);
      said_ = true;
    }
  }

 private:
  bool said_ = false;
};
void Announcer::Describe(reflect::ClassBuilder<Announcer>&) {}

// A test world whose log lines also reach the player, as the headless runner's sink does.
class PlayerTest : public test::WorldTest {
 protected:
  PlayerTest() {
    world.Service<InputService>();
    world.CreateObject("Watcher").AddComponent<Watcher>().trace = &trace;
  }
  // The fixture's capture restores the sink it found; until then lines go nowhere.
  ~PlayerTest() override {
    log::SetSink([](std::string_view) {});
  }
  void Play(const std::string& json, UiBridge ui = {}) {
    player = std::make_unique<InputPlayer>(world, Parse(json), std::move(ui));
    log::SetSink([this](std::string_view l) {
      logsCopy.emplace_back(l);
      player->OnLogLine(l);
    });
  }
  void Announce(double at, std::string text) {
    auto& a = world.CreateObject("Announcer").AddComponent<Announcer>();
    a.at = at;
    a.text = std::move(text);
  }
  bool Logged(const std::string& needle) const {
    for (const auto& l : logsCopy)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> logsCopy;
  std::unique_ptr<InputPlayer> player;
};

TEST_F(PlayerTest, EventsTakeEffectInTheFrameWhoseGameTimeReachesThem) {
  Play(R"({"events": [
    {"at": 0.5, "axis": "Vertical", "value": 1, "for": 0.25},
    {"at": 1, "key": "Space"},
    {"at": 1.5, "key": "Space", "down": true},
    {"at": 1.55, "key": "Space", "down": false}
  ]})");
  RunFor(2);
  // 0.5 s at 60 fps is frame 30 exactly; a tap is down in one frame and up in the next.
  EXPECT_EQ(trace, (std::vector<std::string>{"Vertical=1 @30", "Vertical=0 @45", "Space down @60",
                                             "Space up @61", "Space down @90", "Space up @93"}));
  EXPECT_TRUE(player->Finished());
}

TEST_F(PlayerTest, WaitsHoldTheTimelineAndLaterEventsKeepTheirSpacing) {
  Announce(2.0, "the loader is ready");  // logged in frame 120
  Announce(4.0, "early bird");           // before its wait is reached, after the event before it
  Play(R"({"events": [
    {"at": 1, "waitUntil": {"log": "loader is ready"}},
    {"at": 1.5, "axis": "Vertical", "value": 1},
    {"at": 9, "waitUntil": {"log": "early bird"}},
    {"at": 9, "axis": "Vertical", "value": -1},
    {"at": 9, "waitUntil": {"log": "never said"}, "timeout": 0.5},
    {"axis": "Vertical", "value": 0}
  ]})");
  RunFor(12);
  // Held from 1.0 until frame 121 (the line of frame 120 is seen at the next frame's start),
  // then 0.5 s more: frame 151. The early line counts: no hold at 9 (frame 151 + 7.5 s = 601).
  EXPECT_EQ(trace, (std::vector<std::string>{"Vertical=1 @151", "Vertical=-1 @601", "Vertical=0 @631"}));
  EXPECT_TRUE(
      Logged("input: test.json /events/4: waitUntil: gave up after 0.50 s waiting for the log line "
             "\"never said\""));
  EXPECT_NEAR(player->TimelineTime(), 9.0 + (720 - 631) / 60.0, 1e-9);
}

// A paused game (time scale 0) still lets the file act, on real frame time; a required wait
// that gives up reports the failure, an ordinary one does not.
TEST_F(PlayerTest, FrozenGameStillPlaysTheFileAndARequiredWaitFails) {
  Play(R"({"events": [
    {"at": 0.5, "axis": "Vertical", "value": 1},
    {"at": 1.0, "waitUntil": {"log": "never said"}, "timeout": 0.25},
    {"at": 1.0, "waitUntil": {"log": "never said"}, "timeout": 0.25, "required": true}
  ]})");
  world.SetTimeScale(0.0f);
  Frames(40);
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].rfind("Vertical=1 @3", 0), 0u) << trace[0];  // about half a real second in
  EXPECT_EQ(world.timeDouble(), 0.0);
  world.SetTimeScale(1.0f);
  RunFor(0.7);  // the first wait gave up 0.6 s on; the second holds until 0.85 s
  EXPECT_TRUE(Logged("/events/1: waitUntil: gave up"));
  EXPECT_TRUE(player->Failed().empty());
  RunFor(0.3);
  EXPECT_EQ(player->Failed(), "/events/2: the log line \"never said\"");
}

TEST_F(PlayerTest, WaitForAnObjectToBecomeActive) {
  Object& owner = world.CreateObject("Owner2");
  owner.SetActive(false);
  Play(R"({"events": [{"waitUntil": {"active": "Owner2"}}, {"axis": "Vertical", "value": 1}]})");
  Frames(20);
  EXPECT_TRUE(trace.empty());
  owner.SetActive(true);
  Frames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"Vertical=1 @20"}));
}

TEST_F(PlayerTest, UiEventsGoThroughTheBridgeAndTouchesThroughInput) {
  Object& button = world.CreateObject("Canvas");
  world.CreateObject("Pause", &button);
  std::vector<std::string> calls;
  UiBridge ui;
  ui.click = [&](Object& o) {
    calls.push_back("click " + o.Path());
    return true;
  };
  ui.press = [&](Object& o, int pointer) {
    calls.push_back("press " + o.Path() + " " + std::to_string(pointer));
    return true;
  };
  ui.screenRect = [](const Object& o) -> std::optional<glm::vec4> {
    if (o.name() != "Pause") return std::nullopt;
    return glm::vec4(100, 200, 40, 20);
  };
  ui.pointerDown = [&](int p, glm::vec2 px) {
    calls.push_back("down " + std::to_string(p) + " " + std::to_string(int(px.x)));
  };
  ui.pointerMove = [&](int p, glm::vec2 px) {
    calls.push_back("move " + std::to_string(p) + " " + std::to_string(int(px.x)));
  };
  ui.pointerUp = [&](int p, glm::vec2 px) {
    calls.push_back("up " + std::to_string(p) + " " + std::to_string(int(px.x)));
  };
  Play(R"({"events": [
    {"at": 0, "click": "Canvas/Pause"},
    {"click": "Canvas/Missing"},
    {"press": "Canvas/Pause"},
    {"release": true},
    {"at": 0.1, "drag": [0, 0], "to": [30, 0], "seconds": 0.05},
    {"axis": "Vertical", "value": 1}
  ]})",
       ui);
  Frames(12);
  EXPECT_EQ(calls, (std::vector<std::string>{"click Canvas/Pause", "press Canvas/Pause 0", "up 0 120",
                                             "down 0 0", "move 0 10", "move 0 20", "move 0 30", "up 0 30"}));
  EXPECT_TRUE(Logged("input: test.json /events/1: click: no active object at \"Canvas/Missing\""));
  // Pointer 0 in input: the press at the element's centre, the drag one move a frame, its up a
  // frame after the last move; the next event waits for the drag's end (frame 10).
  EXPECT_EQ(trace, (std::vector<std::string>{"touch began 120 @0", "touch ended 120 @1", "touch began 0 @6",
                                             "touch moved 10 @7", "touch moved 20 @8", "touch moved 30 @9",
                                             "Vertical=1 @10", "touch ended 30 @10"}));
}

// A car: accelerates, brakes and turns by the player's axes in the physics step (a bicycle model).
class FakeCar : public Component {
  BW_CLASS(FakeCar)
 public:
  float speed = 0, yawDeg = 0;
  void FixedUpdate() override {
    const float dt = 0.02f, throttle = GetAxis("Vertical"), steer = GetAxis("Horizontal");
    if (throttle * speed < 0)
      speed -= std::copysign(std::min(std::abs(speed), 10.0f * std::abs(throttle) * dt), speed);
    else
      speed += throttle * 4.0f * dt;
    if (throttle == 0) speed *= 1.0f - 0.5f * dt;  // rolling drag
    speed = std::clamp(speed, -4.0f, 14.0f);
    yawDeg += speed / 2.5f * std::tan(steer * 35.0f * 3.14159265f / 180.0f) * 180.0f / 3.14159265f * dt;
    GetObject().SetLocalEulerAngles({0.0f, yawDeg, 0.0f});
    GetObject().SetLocalPosition(GetObject().localPosition() + GetObject().forward() * speed * dt);
  }
};
void FakeCar::Describe(reflect::ClassBuilder<FakeCar>&) {}

// Destroys itself when the car comes within `range` (a "Destination" trigger does on arrival).
class Destination : public Component {
  BW_CLASS(Destination)
 public:
  float range = 0;
  void Update() override {
    Object* car = GetWorld().Find("Car");
    if (range > 0 && car && glm::distance(car->position(), GetObject().position()) < range)
      GetWorld().Destroy(&GetObject());
  }
};
void Destination::Describe(reflect::ClassBuilder<Destination>&) {}

TEST(Autopilot, DrivesAFakeCarIntoTheTargetAndStops) {
  struct Case {
    const char* name;
    glm::vec3 target;
    float destroyRange;  // 0: the target stays
  };
  const Case cases[] = {
      {"ahead", {0, 0, 40}, 0},
      {"right", {30, 0, 10}, 0},
      {"behind far", {0, 0, -40}, 0},
      {"behind near", {2, 0, -6}, 0},  // backs up
      {"inside the turning circle", {5, 0, 0}, 0},
      {"trigger removed on arrival", {-20, 0, 25}, 3.5f},
  };
  for (const Case& c : cases) {
    log::ScopedCapture logs;
    World world;
    world.Service<InputService>();
    Object& car = world.CreateObject("Car");
    auto& fake = car.AddComponent<FakeCar>();
    Object& target = world.CreateObject("Target");
    target.SetPosition(c.target);
    target.AddComponent<Destination>().range = c.destroyRange;
    InputPlayer player(world, Parse(R"({"events": [{"at": 0.2, "driveTo": "Target", "vehicle": "Car"},
                                                    {"axis": "Horizontal", "value": 0.5}]})"));
    for (int i = 0; i < 60 * 60 && !player.Finished(); ++i) world.Step(1.0 / 60);
    EXPECT_TRUE(player.Finished()) << c.name;
    EXPECT_TRUE(logs.Contains("driveTo: Car stopped at Target")) << c.name;
    EXPECT_LT(std::abs(fake.speed), 0.3f) << c.name;
    glm::vec3 off = car.position() - c.target;
    off.y = 0;
    EXPECT_LT(glm::length(off), c.destroyRange > 0 ? c.destroyRange + 1.5f : 2.5f) << c.name;
    EXPECT_EQ(GetAxis("Vertical"), 0.0f) << c.name;    // handed back at rest
    EXPECT_EQ(GetAxis("Horizontal"), 0.5f) << c.name;  // the next event ran after the drive
  }
}

TEST(Autopilot, GivesUpAtItsTimeoutAndWhenTheVehicleIsMissing) {
  log::ScopedCapture logs;
  World world;
  world.Service<InputService>();
  world.CreateObject("Car");  // cannot move
  world.CreateObject("Target").SetPosition({0, 0, 50});
  InputPlayer player(world, Parse(R"({"events": [
      {"driveTo": "Target", "vehicle": "Car", "timeout": 2},
      {"driveTo": "Target", "vehicle": "Truck"}]})"));
  for (int i = 0; i < 200; ++i) world.Step(1.0 / 60);
  EXPECT_TRUE(player.Finished());
  EXPECT_TRUE(
      logs.Contains("input: test.json /events/0: driveTo: gave up after 2.00 s, Car is not in Target"));
  EXPECT_TRUE(logs.Contains("input: test.json /events/1: driveTo: no active object at \"Truck\""));
}

// A level in miniature: random numbers, a car driven to a trigger that ends the level.
class MiniLevel : public Component {
  BW_CLASS(MiniLevel)
 public:
  void Update() override {
    if (GetWorld().frameCount() % 30 == 0) {
      char text[96];
      const glm::vec3 p = GetWorld().Find("Car")->position();
      std::snprintf(text, sizeof text, "t=%.4f r=%d car=(%.5f, %.5f)", GetWorld().timeDouble(),
                    random::Range(0, 1000), p.x, p.z);
      log::Line(text);
    }
    if (!GetWorld().Find("Target") && !done_) {
      done_ = true;
      log::Line("arrived");
      os::ReportOutcome("complete");
    }
  }

 private:
  bool done_ = false;
};
void MiniLevel::Describe(reflect::ClassBuilder<MiniLevel>&) {}

TEST(ProjectToScreen, CentreEdgesAndBehind) {
  log::ScopedCapture logs;
  World world;
  Object& camera = world.CreateObject("Camera");
  camera.SetPosition({0, 2, 0});
  camera.SetEulerAngles({0, 90, 0});  // looking along +X
  const glm::vec2 screen(1000, 500);
  const float edge = 10 * std::tan(30.0f * 3.14159265f / 180);  // half the view's height at 10 m
  const struct {
    glm::vec3 point;
    std::optional<glm::vec2> px;
  } cases[] = {
      {{10, 2, 0}, glm::vec2(500, 250)},
      {{10, 2 + edge, 0}, glm::vec2(500, 500)},  // top edge
      {{10, 2, 2 * edge}, glm::vec2(0, 250)},    // left edge: facing +X, +Z lies to the left
      {{-10, 2, 0}, std::nullopt},               // behind
  };
  for (const auto& c : cases) {
    auto px = ProjectToScreen(camera, 60, 0.3f, c.point, screen);
    ASSERT_EQ(px.has_value(), c.px.has_value()) << c.point.x;
    if (px) {
      EXPECT_NEAR(px->x, c.px->x, 0.01f);
      EXPECT_NEAR(px->y, c.px->y, 0.01f);
    }
  }
}

TEST(Determinism, SameFileAndSeedGiveTheSameLog) {
  const char* file = R"({"events": [
      {"at": 0.5, "key": "Space"},
      {"at": 1, "driveTo": "Target", "vehicle": "Car"},
      {"waitUntil": {"log": "arrived"}}]})";
  auto run = [&](uint32_t seed) {
    std::vector<std::string> lines;
    os::ClearOutcome();
    random::Seed(seed);
    RunResult result;
    {
      World world;
      world.Service<InputService>();
      world.CreateObject("Level").AddComponent<MiniLevel>();
      world.CreateObject("Car").AddComponent<FakeCar>();
      Object& target = world.CreateObject("Target");
      target.SetPosition({15, 0, 30});
      target.AddComponent<Destination>().range = 3;
      InputPlayer player(world, Parse(file));
      log::SetSink([&](std::string_view l) {
        lines.emplace_back(l);
        player.OnLogLine(l);
      });
      RunLimits limits;
      limits.seconds = 60;
      result = RunUntilOutcome(world, limits);
      log::ResetSink();
    }
    lines.push_back(OutcomeLine(result, 1, 1).substr(0, OutcomeLine(result, 1, 1).find(" wall_time")));
    return lines;
  };
  const auto first = run(42), second = run(42), other = run(43);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  ASSERT_GT(first.size(), 5u);
  EXPECT_EQ(first.back().substr(0, 26), "outcome: complete level=1 ");
}

}  // namespace
}  // namespace bw::input
