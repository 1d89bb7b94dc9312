#pragma once
// The level selection panel of the main menu: a grid of level buttons locked above the unlock
// mark (with a mark on the levels already completed), a carousel of the levels whose play
// button and description follow the centred level, Back to the main menu, and the start of a
// chosen level (stored, then "LoadingScene").
#include <string>
#include <vector>

#include "platform/scenes/bindings.h"
#include "platform/ui/circular_list.h"
#include "platform/ui/widgets.h"

namespace bw::game {

class LevelSelection : public Component, public scenes::LoadChecked {
  BW_CLASS(LevelSelection)
 public:
  Ref<Object> mainMenu;        ///< shown again by Back
  Ref<Object> levelSelection;  ///< the panel itself
  /// One button per level in level order (element i is level i + 1); its first child is the
  /// lock overlay with an image.
  std::vector<Ref<ui::Button>> levels;
  /// Per-entry descriptions of the carousel: the centred entry's is the one shown.
  std::vector<Ref<Object>> texts;
  Ref<ui::Button> btnPlay;  ///< the carousel's play button (with an Image)
  std::string buttonLock;   ///< play-button sprite for a locked level
  std::string simple;       ///< play-button sprite for a playable level
  /// The carousel; the scene's CircularList when not set.
  Ref<ui::CircularList> carousel;

  void Start() override;

  void btn_back();
  /// Starts level `levelNum`: click, activity indicator, the level stored, "LoadingScene". A
  /// locked level (outside 1 to the unlock mark) starts nothing and logs one line.
  void btnSelectLevel(int levelNum);
  /// Logs the content index of a list box of the scene; starts nothing.
  void PlayLeve();
  /// The play button's lock and the description follow the carousel's centred level.
  void ShowCentredLevel();
  /// The level a button of `levels` stands for (its place + 1), or 0 when it is not listed.
  int LevelOf(const ui::Button* button) const;
  /// The level number the carousel's centre shows, or 0 when there is none.
  int CentredLevel() const;
  /// Level n may be started: 1 <= n <= the unlock mark.
  static bool IsPlayable(int level);
  /// Level n has been completed: its unlock is stored (n is below the unlock mark).
  static bool IsCompleted(int level);

  void PlaySound();
  /// The operating system's large activity indicator.
  static void startDialog();

  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;

 private:
  class ListBox* CentredBox() const;
};

}  // namespace bw::game
