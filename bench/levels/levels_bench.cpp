// Levels played headless from their playthroughs, the way `beachworks play --headless` plays
// them: the shipped content, "GamePlay" with every level root, one core, frames of exactly
// 1/60 s as fast as the machine allows.
//
// BM_Level2Playthrough (three scoops, the hand-off, the loader's drive). Goal: at least 100 game
// seconds per wall second. Counters: game_s (game time of one run), game_per_wall (game seconds
// per wall second), frames_per_s, peak_rss_MB (the process's peak resident memory so far,
// getrusage ru_maxrss).
//
// BM_StartToFirstFrame/N: a headless run's start for level N, timed from making the world to
// the end of its first frame (the content read, "GamePlay" read and built, every object
// awake and enabled); the teardown is not timed. Goal: 10 ms.
//
// BM_Level4Physics (the crane, the loader and the excavator, ten levels deep at the scoop): the
// fixed steps' time split between the physics wrapper and the simulation's own step, in
// microseconds per step: sync_us, vehicles_us, simulate_us (Bullet's stepSimulation),
// write_back_us, contacts_us (the scripts' contact handlers included), wrapper_per_bullet =
// (sync + write-back + contacts) / simulate, and step_per_bullet = the whole fixed step (all
// five) / simulate; shapes_built counts the collision shapes built in a run (each collider's
// first, and one for each real change of its size). Goal: the whole fixed step within 1.3x of the
// simulation's own step.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "flow/Preferences.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/headless.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/os/outcome.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scenes/scenes.h"

namespace {
namespace fs = std::filesystem;

fs::path Content() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "content"; }

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A fresh progress store in a folder of its own.
struct DataDir {
  fs::path dir = fs::temp_directory_path() / ("bw-levels-bench-" + std::to_string(::getpid()));
  DataDir() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    bw::prefs::SetDataDirOverride(dir);
  }
  ~DataDir() {
    bw::game::Preferences::ResetInstanceForTests();
    bw::prefs::SetDataDirOverride({});
    fs::remove_all(dir);
  }
};

// One whole run of the input file's level; returns the runner's result, with the outcome
// "complete" on success, and adds the fixed steps' costs to `cost`.
bw::input::RunResult PlayOnce(const bw::input::InputFile& file,
                              bw::physics::PhysicsWorld::StepCost* cost = nullptr, uint64_t* steps = nullptr,
                              uint64_t* shapes = nullptr) {
  bw::game::Preferences::ResetInstanceForTests();
  auto& progress = bw::game::Preferences::Instance();
  progress._level = file.level.value_or(1);
  progress.Save();
  bw::random::Seed(file.seed.value_or(bw::random::kDefaultSeed));
  bw::os::ClearOutcome();
  auto world = std::make_unique<bw::World>();
  world->Service<bw::input::InputService>();
  const bw::input::UiBridge ui = bw::input::ConnectUi(*world, {1280, 720});
  auto& scenes = world->Service<bw::scenes::SceneService>();
  bw::input::RunResult result;
  if (!scenes.LoadContent(Content())) return result;
  scenes.LoadScene("GamePlay");
  auto player = std::make_unique<bw::input::InputPlayer>(*world, file, ui);
  // The player reads the log (its waits); nothing is printed.
  bw::log::SetSink([&player](std::string_view line) { player->OnLogLine(line); });
  bw::input::RunLimits limits;
  limits.seconds = file.seconds.value_or(300);
  if (cost) bw::physics::PhysicsWorld::Of(*world).SetStepTiming(true);
  result = bw::input::RunUntilOutcome(*world, limits);
  if (cost) {
    auto& physics = bw::physics::PhysicsWorld::Of(*world);
    const auto& c = physics.stepCost();
    cost->sync += c.sync;
    cost->vehicles += c.vehicles;
    cost->simulate += c.simulate;
    cost->writeBack += c.writeBack;
    cost->contacts += c.contacts;
    *steps += physics.stepCount();
    if (shapes) *shapes += physics.shapesBuilt();
  }
  bw::log::SetSink([](std::string_view) {});
  player.reset();
  world.reset();
  bw::log::ResetSink();
  return result;
}

// A shipped playthrough, or null with the benchmark skipped.
std::optional<bw::input::InputFile> Playthrough(benchmark::State& state, const std::string& name) {
  auto load = bw::input::LoadInputFile(Content() / "playthroughs" / name);
  if (!load.file) state.SkipWithError(load.errors.front().Text().c_str());
  return std::move(load.file);
}

// False, with the benchmark skipped, unless the run completed its level.
bool Completed(benchmark::State& state, const bw::input::RunResult& r) {
  if (r.outcome == "complete") return true;
  state.SkipWithError(("the playthrough ended \"" + r.outcome + "\"").c_str());
  return false;
}

void BM_Level2Playthrough(benchmark::State& state) {
  const DataDir data;
  const auto file = Playthrough(state, "level2.json");
  if (!file) return;
  double game = 0, wall = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    const bw::input::RunResult r = PlayOnce(*file);
    if (!Completed(state, r)) return;
    game += r.gameTime;
    wall += r.wallTime;
    frames += r.frames;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["game_s"] = game / runs;
  state.counters["game_per_wall"] = wall > 0 ? game / wall : 0;
  state.counters["frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0;
  state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_Level2Playthrough)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_StartToFirstFrame(benchmark::State& state) {
  const DataDir data;
  for (auto _ : state) {
    state.PauseTiming();
    bw::game::Preferences::ResetInstanceForTests();
    auto& progress = bw::game::Preferences::Instance();
    progress._level = static_cast<int>(state.range(0));
    progress.Save();
    bw::random::Seed(bw::random::kDefaultSeed);
    bw::os::ClearOutcome();
    bw::log::SetSink([](std::string_view) {});
    state.ResumeTiming();
    auto world = std::make_unique<bw::World>();
    world->Service<bw::input::InputService>();
    const bw::input::UiBridge ui = bw::input::ConnectUi(*world, {1280, 720});
    auto& scenes = world->Service<bw::scenes::SceneService>();
    if (!scenes.LoadContent(Content())) {
      state.SkipWithError("the content cannot be loaded");
      return;
    }
    scenes.LoadScene("GamePlay");
    world->Step(1.0 / 60);
    state.PauseTiming();
    world.reset();
    bw::log::ResetSink();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Level4Physics(benchmark::State& state) {
  const DataDir data;
  const auto file = Playthrough(state, "level4-crane.json");
  if (!file) return;
  bw::physics::PhysicsWorld::StepCost cost;
  uint64_t steps = 0, shapes = 0;
  for (auto _ : state)
    if (!Completed(state, PlayOnce(*file, &cost, &steps, &shapes))) return;
  const double perStep = steps ? 1e6 / static_cast<double>(steps) : 0;
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["shapes_built"] = static_cast<double>(shapes) / static_cast<double>(state.iterations());
  state.counters["sync_us"] = cost.sync * perStep;
  state.counters["vehicles_us"] = cost.vehicles * perStep;
  state.counters["simulate_us"] = cost.simulate * perStep;
  state.counters["write_back_us"] = cost.writeBack * perStep;
  state.counters["contacts_us"] = cost.contacts * perStep;
  state.counters["wrapper_per_bullet"] =
      cost.simulate > 0 ? (cost.sync + cost.writeBack + cost.contacts) / cost.simulate : 0;
  state.counters["step_per_bullet"] =
      cost.simulate > 0
          ? (cost.sync + cost.vehicles + cost.simulate + cost.writeBack + cost.contacts) / cost.simulate
          : 0;
}
BENCHMARK(BM_Level4Physics)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
