// Scene loading and content checking.
//
// Goals: a generated scene of 10,000 objects with components and links loads within 40 ms on a
// quiet core (figures in docs/engine-core.md);
// the whole shipped content tree checks within 2 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/scenes/scenes.h"

namespace {
namespace fs = std::filesystem;

class BenchPart : public bw::Component {
  BW_CLASS(BenchPart)
 public:
  float speed = 1.0f;
  int count = 0;
  std::string label;
  glm::vec3 offset{0.0f};
  bw::Ref<bw::Object> target;
  bw::Ref<BenchPart> peer;
};
void BenchPart::Describe(bw::reflect::ClassBuilder<BenchPart>& c) {
  c.Field("speed", &BenchPart::speed)
      .Field("count", &BenchPart::count)
      .Field("label", &BenchPart::label)
      .Field("offset", &BenchPart::offset)
      .Field("target", &BenchPart::target)
      .Field("peer", &BenchPart::peer);
}
BW_REGISTER(BenchPart)

// 100 groups of 99 parts under one root (10,101 objects), every part written out in full
// (no repeat) with a component holding two links: a path (every tenth an id) and a
// relative component link.
struct Generated {
  fs::path dir;
  Generated() {
    dir = fs::temp_directory_path() / ("bw-scenes-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes.json") << R"({"scenes": ["Big"]})";
    std::ofstream out(dir / "scenes/Big.json");
    out << "{\"objects\": [{\"name\": \"Root\", \"children\": [\n";
    for (int g = 0; g < 100; ++g) {
      out << (g ? ",\n" : "") << "{\"name\": \"Group_" << g << "\", \"id\": \"g" << g
          << "\", \"children\": [";
      for (int p = 0; p < 99; ++p) {
        out << (p ? ",\n" : "") << "{\"name\": \"Part_" << p << "\"";
        if (p % 10 == 0) out << ", \"id\": \"g" << g << "p" << p << "\"";
        out << ", \"transform\": {\"position\": [" << p * 0.5 << ", 0, " << g << "], \"rotation\": [0, " << p
            << ", 0]}, \"components\": [{\"class\": \"BenchPart\", \"speed\": " << p + 0.5
            << ", \"count\": " << p << ", \"label\": \"part " << g << "/" << p
            << "\", \"offset\": [1, 2, 3], \"target\": ";
        if (p % 10 == 1)
          out << "\"#g" << g << "p" << p - 1 << "\"";
        else
          out << "\"Root/Group_" << (g + 1) % 100 << "/Part_" << p << "\"";
        out << ", \"peer\": \"../Part_0\"}]}";
      }
      out << "], \"components\": [{\"class\": \"BenchPart\", \"target\": \"#g" << (g + 7) % 100 << "\"}]}";
    }
    out << "]}]}\n";
  }
  ~Generated() { fs::remove_all(dir); }
};

const Generated& Big() {
  static const Generated generated;
  return generated;
}

fs::path ShippedContent() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "content"; }

// Read, expand and build from the file each time: what the first load of a scene costs.
void BM_LoadScene10kFromFile(benchmark::State& state) {
  bw::log::ScopedCapture quiet;
  const fs::path file = Big().dir / "scenes/Big.json";
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<bw::World>();
    state.ResumeTiming();
    auto errors = bw::scenes::BuildSceneFile(*world, Big().dir, file, "Big");
    benchmark::DoNotOptimize(errors);
    if (!errors.empty()) state.SkipWithError(errors.front().Text().c_str());
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10101);
}
BENCHMARK(BM_LoadScene10kFromFile)->Unit(benchmark::kMillisecond);

// Through the scene service, the file already read: a reload (Replay) builds from the cache.
// The frame includes destroying the previous copy at the switch.
void BM_ReloadScene10k(benchmark::State& state) {
  bw::log::ScopedCapture quiet;
  bw::World world;
  auto& scenes = world.Service<bw::scenes::SceneService>();
  if (!scenes.LoadContent(Big().dir)) state.SkipWithError("content");
  scenes.LoadScene(0);
  world.Step(1.0 / 60);
  for (auto _ : state) {
    scenes.LoadScene(0);
    world.Step(1.0 / 60);
    if (!scenes.LastErrors().empty()) state.SkipWithError(scenes.LastErrors().front().Text().c_str());
  }
}
BENCHMARK(BM_ReloadScene10k)->Unit(benchmark::kMillisecond);

void BM_CheckShippedContent(benchmark::State& state) {
  bw::log::ScopedCapture quiet;
  for (auto _ : state) {
    auto errors = bw::scenes::CheckContent(ShippedContent());
    if (!errors.empty()) state.SkipWithError(errors.front().Text().c_str());
  }
}
BENCHMARK(BM_CheckShippedContent)->Unit(benchmark::kMillisecond);

// A content tree holding the 10,000-object scene: a stand-in for the full game's content.
void BM_CheckContent10k(benchmark::State& state) {
  bw::log::ScopedCapture quiet;
  for (auto _ : state) {
    auto errors = bw::scenes::CheckContent(Big().dir);
    if (!errors.empty()) state.SkipWithError(errors.front().Text().c_str());
  }
}
BENCHMARK(BM_CheckContent10k)->Unit(benchmark::kMillisecond);

}  // namespace
