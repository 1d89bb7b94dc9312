// Cost of one fixed step of the physics: boxes at rest and tumbling, a particle pour, vehicles,
// and a level-sized scene. Each iteration is one frame of exactly one fixed step (0.02 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"

namespace bw {
namespace {

constexpr double kStep = World::kFixedDelta;

Object& StaticBox(World& w, const char* name, glm::vec3 pos, glm::vec3 size, glm::vec3 euler = {}) {
  Object& o = w.CreateObject(name);
  o.SetPosition(pos);
  o.SetEulerAngles(euler);
  o.AddComponent<physics::BoxCollider>().size = size;
  return o;
}

Object& Crate(World& w, glm::vec3 pos, glm::vec3 euler = {}) {
  Object& o = w.CreateObject("Crate");
  o.SetPosition(pos);
  o.SetEulerAngles(euler);
  o.AddComponent<physics::BoxCollider>();
  o.AddComponent<physics::Rigidbody>();
  return o;
}

// A square grid of `n` crates standing on the ground, settled before timing.
void RestingBoxes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World w;
  StaticBox(w, "Ground", {0, -0.5f, 0}, {2000, 1, 2000});
  const int side = static_cast<int>(std::ceil(std::sqrt(float(n))));
  for (int i = 0; i < n; ++i) Crate(w, {(i % side) * 1.5f, 0.5f, (i / side) * 1.5f});
  for (int i = 0; i < 60; ++i) w.Step(kStep);
  for (auto _ : state) w.Step(kStep);
  state.counters["bodies"] = n;
}

// Crates pour onto a 30° ramp, tumble down and off its end, and start again from the top.
void TumblingBoxes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  random::Seed(1);
  World w;
  const float width = std::max(20.0f, std::sqrt(float(n)) * 2.0f);
  StaticBox(w, "Ramp", {0, 0, 0}, {width, 1, 60}, {30, 0, 0});
  std::vector<Object*> crates;
  auto spawn = [&](Object& c, int i) {
    c.SetPosition({random::Range(-width * 0.45f, width * 0.45f), 20.0f + float(i % 50) * 1.2f,
                   random::Range(-25.0f, -15.0f)});
    c.SetEulerAngles({random::Range(0.0f, 360.0f), random::Range(0.0f, 360.0f), 0});
    c.GetComponent<physics::Rigidbody>()->SetVelocity(glm::vec3(0.0f));
  };
  for (int i = 0; i < n; ++i) {
    crates.push_back(&Crate(w, {}));
    spawn(*crates.back(), i);
  }
  for (int i = 0; i < 100; ++i) w.Step(kStep);
  for (auto _ : state) {
    for (size_t i = 0; i < crates.size(); ++i)
      if (crates[i]->position().y < -30.0f) spawn(*crates[i], int(i));
    w.Step(kStep);
  }
  state.counters["bodies"] = n;
}

physics::ParticleSystem& Pour(World& w, glm::vec3 at) {
  Object& o = w.CreateObject("Pour");
  o.SetPosition(at);
  o.SetEulerAngles({90, 0, 0});
  auto& ps = o.AddComponent<physics::ParticleSystem>();
  ps.rate = 300;  // keeps the pour at its cap
  ps.lifetime = 4;
  ps.lifetimeLoss = 0.25f;  // a grain lives through a few bounces
  ps.bounce = 0.3f;
  ps.maxParticles = 200;
  return ps;
}

void Particles(benchmark::State& state) {
  random::Seed(1);
  World w;
  StaticBox(w, "Ground", {0, -0.5f, 0}, {100, 1, 100});
  StaticBox(w, "UpComing", {0, 0.5f, 0}, {3, 1, 3});
  auto& ps = Pour(w, {0, 5, 0});
  for (int i = 0; i < 200; ++i) w.Step(kStep);
  for (auto _ : state) w.Step(kStep);
  state.counters["particles"] = ps.particleCount();
}

vehicles::Vehicle& Truck(World& w, glm::vec3 at) {
  Object& t = w.CreateObject("Truck");
  t.SetPosition(at);
  t.AddComponent<physics::BoxCollider>().size = {2, 1, 4};
  auto& v = t.AddComponent<vehicles::Vehicle>();
  v.wheelPositions = {{-0.9f, -0.4f, 1.4f}, {0.9f, -0.4f, 1.4f}, {-0.9f, -0.4f, -1.4f}, {0.9f, -0.4f, -1.4f}};
  v.SetDriverInput(0.6f, 0.5f);  // circles
  return v;
}

void Vehicles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World w;
  StaticBox(w, "Sand", {0, -0.5f, 0}, {600, 1, 600});
  for (int i = 0; i < n; ++i) Truck(w, {i * 30.0f, 1.0f, 0});
  for (int i = 0; i < 60; ++i) w.Step(kStep);
  for (auto _ : state) w.Step(kStep);
  state.counters["vehicles"] = n;
}

// A level: the sand, 100 static pieces of the house and its props, 300 bodies (crates at rest,
// some sliding), 6 trigger zones, one truck driving and a 200-grain pour.
void TypicalLevel(benchmark::State& state) {
  random::Seed(1);
  World w;
  StaticBox(w, "Sand", {0, -0.5f, 0}, {300, 1, 300});
  for (int i = 0; i < 100; ++i)
    StaticBox(w, "Wall", {-40.0f + (i % 10) * 8.0f, 1.0f, 30.0f + (i / 10) * 6.0f}, {4, 2, 0.3f});
  for (int i = 0; i < 6; ++i) {
    Object& zone = StaticBox(w, "Position", {-30.0f + i * 12.0f, 1.5f, -30.0f}, {3, 3, 3});
    zone.GetComponent<physics::Collider>()->isTrigger = true;
  }
  std::vector<Object*> movers;
  for (int i = 0; i < 300; ++i) {
    Object& c = Crate(w, {-60.0f + (i % 20) * 3.0f, 0.5f, -60.0f + (i / 20) * 3.0f});
    if (i % 10 == 0) movers.push_back(&c);
  }
  vehicles::Vehicle& truck = Truck(w, {0, 1.0f, 0});
  Pour(w, {20, 6, 20});
  for (int i = 0; i < 200; ++i) w.Step(kStep);
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 50 == 0)
      for (Object* m : movers)
        m->GetComponent<physics::Rigidbody>()->AddForce({0, 0, 3}, physics::ForceMode::VelocityChange);
    w.Step(kStep);
  }
  benchmark::DoNotOptimize(truck.CurrentSpeed());
}

BENCHMARK(RestingBoxes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(TumblingBoxes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Particles)->Unit(benchmark::kMillisecond);
BENCHMARK(Vehicles)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(TypicalLevel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bw
