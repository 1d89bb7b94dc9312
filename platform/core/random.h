#pragma once
// The process's one random generator: scripts, tween shakes and particles all draw from it, so a
// seed pins a whole run. The sequence for a seed is the same on every platform and standard library.
// Main thread only.
#include <cstdint>

namespace bw::random {

/// Seed the generator starts from when the process starts, until Seed is called.
inline constexpr uint32_t kDefaultSeed = 12345;

/// Restarts the sequence from `seed`; tests and headless runs call it before the first draw.
void Seed(uint32_t seed);

/// Uniform whole number in [min, max − 1]; min == max gives min (and draws nothing).
/// With max < min the range is mirrored: uniform in [max + 1, min] (min can come out, max cannot).
int Range(int min, int max);

/// Uniform in [min, max], both ends included (also when max < min).
float Range(float min, float max);

/// Uniform in [0, 1], both ends included.
float Value();

}  // namespace bw::random
