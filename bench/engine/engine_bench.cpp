// Per-frame costs of the engine core: update dispatch, tweens, routines, and creating and
// destroying objects. Each benchmark runs whole frames (World::Step at 1/60 s), so the numbers
// include the frame's fixed overhead; "per_item" is the frame time divided by the item count and
// "allocs_per_frame" counts heap allocations inside the timed frames (a steady frame should have none).
//
// Goals: 100k scripts' updates within 2 ms a frame; 10k tweens within 1 ms; 10k routines resuming
// every frame within 1 ms; 10k objects created and destroyed within 10 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/core/engine.h"
#include "platform/time/routine.h"
#include "platform/tween/tween.h"

// ---- allocation counter --------------------------------------------------------------------------
// Out of line: inlined into callers, GCC pairs the builtin new with this free and warns.
namespace {
std::atomic<uint64_t> g_allocations{0};
}
[[gnu::noinline]] void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace bw {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class Spinner : public Component {
  BW_CLASS(Spinner)
 public:
  int updates = 0;
  void Update() override { ++updates; }
};
void Spinner::Describe(reflect::ClassBuilder<Spinner>&) {}

class Looper : public Component {
  BW_CLASS(Looper)
 public:
  int laps = 0;
  Routine Loop() {
    for (;;) {
      ++laps;
      co_await NextFrame();
    }
  }
  void Start() override { StartCoroutine(Loop()); }
};
void Looper::Describe(reflect::ClassBuilder<Looper>&) {}

void Report(benchmark::State& state, int64_t items, uint64_t allocationsBefore) {
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(items),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(state.iterations());
}

// ---- update dispatch -----------------------------------------------------------------------------

void BM_UpdateDispatch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  for (int i = 0; i < n; ++i) world.CreateObject("S").AddComponent<Spinner>();
  for (int i = 0; i < 3; ++i) world.Step(kFrame);  // starts done, dispatch list built
  const uint64_t before = g_allocations.load();
  for (auto _ : state) world.Step(kFrame);
  Report(state, n, before);
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- tweens ----------------------------------------------------------------------------------------

void BM_Tweens(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  for (int i = 0; i < n; ++i) {
    Object& o = world.CreateObject("T");
    // Endless yoyo: every tween runs in every frame, whatever the iteration count.
    tween::DOLocalMoveX(o, 10, 1.0f + static_cast<float>(i % 7) * 0.1f).SetLoops(-1, tween::LoopType::Yoyo);
  }
  for (int i = 0; i < 3; ++i) world.Step(kFrame);
  const uint64_t before = g_allocations.load();
  for (auto _ : state) world.Step(kFrame);
  Report(state, n, before);
}
BENCHMARK(BM_Tweens)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same with an update callback on every tween (the progress bar's pattern).
void BM_TweensWithUpdateCallback(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  int calls = 0;
  for (int i = 0; i < n; ++i) {
    Object& o = world.CreateObject("T");
    tween::DOScale(o, 2, 1.5f).SetLoops(-1, tween::LoopType::Yoyo).OnUpdate([&calls] { ++calls; });
  }
  for (int i = 0; i < 3; ++i) world.Step(kFrame);
  const uint64_t before = g_allocations.load();
  for (auto _ : state) world.Step(kFrame);
  benchmark::DoNotOptimize(calls);
  Report(state, n, before);
}
BENCHMARK(BM_TweensWithUpdateCallback)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- routines --------------------------------------------------------------------------------------

void BM_Routines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  for (int i = 0; i < n; ++i) world.CreateObject("R").AddComponent<Looper>();
  for (int i = 0; i < 3; ++i) world.Step(kFrame);
  // The scripts have no Update, so the frame is routines plus the fixed overhead.
  const uint64_t before = g_allocations.load();
  for (auto _ : state) world.Step(kFrame);
  Report(state, n, before);
}
BENCHMARK(BM_Routines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- creating and destroying -----------------------------------------------------------------------

// One iteration: create n objects, request their destruction, and run the frame that carries it out.
void BM_CreateDestroy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool withScript = state.range(1) != 0;
  World world;
  world.Step(kFrame);
  std::vector<Object*> made(static_cast<size_t>(n));
  const uint64_t before = g_allocations.load();
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      Object& o = world.CreateObject("Brick");
      if (withScript) o.AddComponent<Spinner>();
      made[static_cast<size_t>(i)] = &o;
    }
    for (Object* o : made) world.Destroy(o);
    world.Step(kFrame);
  }
  Report(state, n, before);
}
BENCHMARK(BM_CreateDestroy)
    ->ArgNames({"objects", "script"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bw
