#pragma once
// Activates the root of the level being played. Every level's content lives under its own
// root in "GamePlay"; all roots start inactive and only the current one is switched on.
#include <vector>

#include "platform/core/engine.h"

namespace bw::game {

class LevelManager : public Component {
  BW_CLASS(LevelManager)
 public:
  std::vector<Ref<Object>> Levels;  ///< level roots in level order: element n - 1 is level n
  /// Test fixture roots after the game's levels (element k is level LevelCount() + 1 + k),
  /// played only in a development build when the stored or test level names one. They never
  /// count as levels of the game: the menus, Next and the unlock mark stop at LevelCount().
  std::vector<Ref<Object>> fixtureLevels;
  int curLevel = 0;        ///< the level being played (1-based), set at start
  bool testLevel = false;  ///< play testLevelNum instead of the stored level
  int testLevelNum = 1;

  void Start() override;
  /// The number of levels of the game: the length of Levels.
  int LevelCount() const { return static_cast<int>(Levels.size()); }

 private:
  /// The fixture root of `level` in a development build, else null.
  Object* FixtureRoot(int level) const;
};

}  // namespace bw::game
