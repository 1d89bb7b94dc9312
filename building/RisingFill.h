#pragma once
// How far and how fast a poured fill rises in the levels that have one: the surface object
// ("UpComing") goes to this local height, and the detection volume never pushes it higher.
#include <optional>

namespace bw::game {

struct FillRise {
  float fullY;  ///< the surface's local Y when full
  float sec;    ///< seconds of game time the rise takes
};

/// Level 7 (the courtyard) and level 9 (the terrace slabs); no other level has a fill.
inline std::optional<FillRise> FillRiseFor(int level) {
  if (level == 7) return FillRise{7.84f, 10.0f};
  if (level == 9) return FillRise{10.0f, 15.0f};
  return std::nullopt;
}

/// The name every rising surface has; both fill scripts test it.
inline constexpr const char* kFillSurfaceName = "UpComing";

}  // namespace bw::game
