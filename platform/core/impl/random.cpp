#include "platform/core/random.h"

#include <random>

namespace bw::random {

namespace {

// std::mt19937's raw output is fixed by the standard. The standard distributions are not (each library
// maps the raw numbers its own way), so the mappings below are ours and pin the sequence everywhere.
std::mt19937& Engine() {
  static std::mt19937 engine(kDefaultSeed);
  return engine;
}

// Uniform in [0, span) for 1 ≤ span ≤ 2^32 − 1, without modulo bias: raw values at or above the
// largest multiple of span are drawn again.
uint32_t Below(uint64_t span) {
  const uint64_t limit = (uint64_t{1} << 32) / span * span;
  uint64_t raw;
  do raw = Engine()();
  while (raw >= limit);
  return static_cast<uint32_t>(raw % span);
}

// One raw draw mapped onto [0, 1] with both ends reachable (0 and 2^32 − 1).
double Unit() { return static_cast<double>(Engine()()) / 4294967295.0; }

}  // namespace

void Seed(uint32_t seed) { Engine().seed(seed); }

int Range(int min, int max) {
  if (min == max) return min;
  const int64_t lo = min, hi = max;
  if (min < max) return static_cast<int>(lo + Below(static_cast<uint64_t>(hi - lo)));
  return static_cast<int>(lo - Below(static_cast<uint64_t>(lo - hi)));
}

float Range(float min, float max) {
  // Weighted sum rather than min + (max − min)·u: at u = 1 it gives max exactly, at u = 0 min exactly.
  const double u = Unit();
  return static_cast<float>(static_cast<double>(min) * (1.0 - u) + static_cast<double>(max) * u);
}

float Value() { return static_cast<float>(Unit()); }

}  // namespace bw::random
