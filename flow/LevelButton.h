#pragma once
// A level button of the level selection. Scene bindings call parameterless handlers, so each
// button carries the level it starts; the carousel's play button names the carousel instead
// and starts whatever level is centred when it is clicked.
#include "platform/ui/circular_list.h"
#include "platform/ui/graphics.h"

namespace bw::game {

class LevelSelection;

class LevelButton : public Component {
  BW_CLASS(LevelButton)
 public:
  /// The level this button starts (1-based); 0: its place in the panel's `levels` list.
  int levelNum = 0;
  /// Optional: start the carousel's centred level instead of levelNum.
  Ref<ui::CircularList> carousel;
  /// Optional: shown while the level is completed, hidden otherwise.
  Ref<Object> completedMark;
  /// Optional: shows the player's best time for the level ("Best 1:05.3"), empty while none.
  Ref<ui::Text> bestTime;
  /// Optional: the panel's LevelSelection; the first one above this button, else the scene's.
  Ref<LevelSelection> levelSelection;

  /// LevelSelection.btnSelectLevel with this button's level.
  void btnSelectLevel();
};

}  // namespace bw::game
