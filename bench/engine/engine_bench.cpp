// Per-frame costs of the engine core: update dispatch, tweens, routines, and creating and
// destroying objects. Each benchmark runs whole frames (World::Step at 1/60 s), so the numbers
// include the frame's fixed overhead; "per_item" is the frame time divided by the item count and
// "allocs_per_frame" counts heap allocations inside the timed frames (a steady frame should have none).
//
// Goals: 100k scripts' updates within 2 ms a frame; 10k tweens within 1 ms; 10k routines resuming
// every frame within 1 ms; 10k objects created and destroyed within 10 ms, and 10k objects that
// each own a routine and a delayed call torn down within 10 ms.
//
// The "floor" benchmarks time the same work done by the simplest loop that can do it (bare
// coroutines that each count on a component of their own and queue themselves for the next frame;
// a flat array of out-quad position tweens of objects) in the same run, and report the engine's
// cost per item, the floor's and their ratio (goal: within 4x, and per-item cost within 1.3x from
// 1k to 100k items). The engine's figure is its frame minus an empty world's frame; both are
// medians over the iterations. The "linearity" benchmarks give that growth directly: a world of
// 1k items and one of 10k or 100k take turns within each iteration, and "growth" is the median
// of the per-item cost ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/core/engine.h"
#include "platform/time/routine.h"
#include "platform/tween/ease.h"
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

// ---- the engine against its floor --------------------------------------------------------------

// The floor of a routine scheduler: bare coroutines that count, queue themselves for the next
// frame and suspend; each frame resumes the queue of the last one. Each counts on a component
// of its own, laid out and allocated as the engine's routine owners are (an object of a world
// with one script), as each engine routine counts on its owner: the floor does the same memory
// work, without the scheduler.
struct BareQueue {
  std::vector<std::coroutine_handle<>> now, next;
  void RunFrame() {
    now.swap(next);
    next.clear();
    for (auto h : now) h.resume();
  }
};
struct BareTask {
  struct promise_type {
    BareTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> handle;
};
struct NextBareFrame {
  BareQueue* queue;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) { queue->next.push_back(h); }
  void await_resume() const noexcept {}
};
class Counter : public Component {  // a Looper without its routine
  BW_CLASS(Counter)
 public:
  int laps = 0;
};
void Counter::Describe(reflect::ClassBuilder<Counter>&) {}
static_assert(sizeof(Counter) == sizeof(Looper));

BareTask BareLoop(BareQueue* queue, int* laps) {
  for (;;) {
    ++*laps;
    co_await NextBareFrame{queue};
  }
}

// The floor of a tween step: the same endless out-quad yoyo on local x, from a flat array.
struct FlatTween {
  Object* target;
  float from, to, duration, elapsed;
};
void StepFlatTweens(std::vector<FlatTween>& tweens, float dt) {
  for (FlatTween& t : tweens) {
    t.elapsed += dt;
    const float lap = std::fmod(t.elapsed, 2 * t.duration);
    const float along = lap < t.duration ? lap : 2 * t.duration - lap;  // yoyo
    const float k = tween::Evaluate(tween::Ease::OutQuad, along, t.duration);
    glm::vec3 p = t.target->localPosition();
    p.x = t.from + (t.to - t.from) * k;
    t.target->SetLocalPosition(p);
  }
}

using Clock = std::chrono::steady_clock;
double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

double Median(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Per iteration: one frame of the loaded world, one of an empty world, one pass of the floor.
// The figures are medians over the iterations: on a shared machine a few iterations are
// preempted or find their caches emptied by another job, and a median ignores them as long as
// they are fewer than half, where a sum would add them in.
template <class Floor>
void CompareWithFloor(benchmark::State& state, World& world, int n, Floor&& floor) {
  World empty;
  for (int i = 0; i < 3; ++i) {
    world.Step(kFrame);
    empty.Step(kFrame);
  }
  std::vector<double> engineNs, floorNs;
  const auto expected =
      static_cast<size_t>(std::min<benchmark::IterationCount>(state.max_iterations, 1 << 20));
  engineNs.reserve(expected);
  floorNs.reserve(expected);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    world.Step(kFrame);
    const auto t1 = Clock::now();
    empty.Step(kFrame);
    const auto t2 = Clock::now();
    floor();
    const auto t3 = Clock::now();
    engineNs.push_back(Nanoseconds((t1 - t0) - (t2 - t1)));
    floorNs.push_back(Nanoseconds(t3 - t2));
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double engine = Median(engineNs) / n, bare = Median(floorNs) / n;
  state.counters["engine_ns_per_item"] = engine;
  state.counters["floor_ns_per_item"] = bare;
  state.counters["ratio"] = bare > 0 ? engine / bare : 0;
}

void BM_RoutinesVsFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world, floorWorld;
  for (int i = 0; i < n; ++i) world.CreateObject("R").AddComponent<Looper>();
  BareQueue queue;
  std::vector<Counter*> counters;
  for (int i = 0; i < n; ++i) counters.push_back(&floorWorld.CreateObject("F").AddComponent<Counter>());
  std::vector<std::coroutine_handle<>> bare;  // started after the objects, as the engine's are
  for (Counter* c : counters) bare.push_back(BareLoop(&queue, &c->laps).handle);
  queue.next = bare;
  CompareWithFloor(state, world, n, [&] { queue.RunFrame(); });
  for (auto h : bare) h.destroy();
}
BENCHMARK(BM_RoutinesVsFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_TweensVsFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world, floorWorld;
  std::vector<FlatTween> flat;
  // Each world's objects are made together, as a scene's are: objects come from a pool in the
  // order they are made, and made in turns the two worlds' objects would alternate in memory,
  // each walk touching every other one.
  auto duration = [](int i) { return 1.0f + static_cast<float>(i % 7) * 0.1f; };
  for (int i = 0; i < n; ++i)
    tween::DOLocalMoveX(world.CreateObject("T"), 10, duration(i)).SetLoops(-1, tween::LoopType::Yoyo);
  for (int i = 0; i < n; ++i) flat.push_back({&floorWorld.CreateObject("F"), 0, 10, duration(i), 0});
  CompareWithFloor(state, world, n, [&] { StepFlatTweens(flat, static_cast<float>(kFrame)); });
}
BENCHMARK(BM_TweensVsFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- linearity ----------------------------------------------------------------------------------

// The per-item cost of a frame of n items against one of 1,000, measured in turns within each
// iteration. This virtual machine's core runs up to twice as fast in one second as in the next,
// so per-item costs taken in separate benchmarks (seconds apart) can differ by that much for
// the same code; taken within the same milliseconds they see the same machine. After the big
// world's frame the small world runs a few frames and the last is timed: the big frame has
// pushed the small world's memory out of the caches, and a lone small world keeps it there.
void CompareSizes(benchmark::State& state, World& small, int nSmall, World& big, int nBig) {
  World empty;
  for (int i = 0; i < 3; ++i) {
    small.Step(kFrame);
    big.Step(kFrame);
    empty.Step(kFrame);
  }
  auto engineFrame = [&empty](World& w) {  // the world's frame minus an empty world's
    const auto t0 = Clock::now();
    w.Step(kFrame);
    const auto t1 = Clock::now();
    empty.Step(kFrame);
    const auto t2 = Clock::now();
    return std::pair{Nanoseconds((t1 - t0) - (t2 - t1)), t1 - t0};
  };
  std::vector<double> smallNs, bigNs, growth;
  for (auto _ : state) {
    const auto [bigFrame, bigTime] = engineFrame(big);
    double smallFrame = 0;
    for (int warm = 0; warm < 4; ++warm) smallFrame = engineFrame(small).first;
    const double perSmall = smallFrame / nSmall, perBig = bigFrame / nBig;
    smallNs.push_back(perSmall);
    bigNs.push_back(perBig);
    growth.push_back(perSmall > 0 ? perBig / perSmall : 0);
    state.SetIterationTime(std::chrono::duration<double>(bigTime).count());
  }
  state.counters["small_ns_per_item"] = Median(smallNs);
  state.counters["big_ns_per_item"] = Median(bigNs);
  state.counters["growth"] = Median(growth);  // goal: within 1.3
}

void BM_RoutinesLinearity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World small, big;
  for (int i = 0; i < 1000; ++i) small.CreateObject("R").AddComponent<Looper>();
  for (int i = 0; i < n; ++i) big.CreateObject("R").AddComponent<Looper>();
  CompareSizes(state, small, 1000, big, n);
}
BENCHMARK(BM_RoutinesLinearity)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TweensLinearity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World small, big;
  auto make = [](World& w, int count) {
    for (int i = 0; i < count; ++i)
      tween::DOLocalMoveX(w.CreateObject("T"), 10, 1.0f + static_cast<float>(i % 7) * 0.1f)
          .SetLoops(-1, tween::LoopType::Yoyo);
  };
  make(small, 1000);
  make(big, n);
  CompareSizes(state, small, 1000, big, n);
}
BENCHMARK(BM_TweensLinearity)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- teardown ---------------------------------------------------------------------------------------

class Owner : public Component {
  BW_CLASS(Owner)
 public:
  int pings = 0;
  void Ping() { ++pings; }
  Routine Loop() {
    for (;;) co_await WaitForSeconds(1.0f);
  }
  void Start() override {
    StartCoroutine(Loop());
    Invoke("Ping", 100.0f);
  }
};
void Owner::Describe(reflect::ClassBuilder<Owner>& c) { c.Handler("Ping", &Owner::Ping); }

// One iteration: n objects that each own a routine and a pending delayed call are destroyed and
// the frame that carries it out runs. Their creation is not timed.
void BM_TeardownWithRoutines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  std::vector<Object*> made(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) {
      Object& o = world.CreateObject("Owner");
      o.AddComponent<Owner>();
      made[static_cast<size_t>(i)] = &o;
    }
    world.Step(kFrame);  // their Start: a routine and a delayed call each
    state.ResumeTiming();
    for (Object* o : made) world.Destroy(o);
    world.Step(kFrame);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TeardownWithRoutines)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bw
