#pragma once
// One box of the level carousel. The carousel moves a box that slides out at one end to the
// other end, then asks it for the entry after its new neighbour's (stepping forward) or before
// it (stepping back); the box shows that entry of the ListBank and lets the level selection
// follow the centred level.
#include "platform/ui/circular_list.h"
#include "platform/ui/graphics.h"

namespace bw::game {

class LevelSelection;

class ListBox : public Component {
  BW_CLASS(ListBox)
 public:
  int listBoxID = 0;
  Ref<ui::Text> content;  ///< the box's label
  /// Neighbours in the ring; the carousel's own links when not set.
  Ref<ListBox> lastListBox, nextListBox;
  /// The panel's LevelSelection; the scene's when not set.
  Ref<LevelSelection> levelSelection;
  int _contentID = 0;  ///< index into ListBank.contents

  /// The first entry, by the carousel's own rule: sets the label only.
  void Start() override;
  void updateToNextContent();
  void updateToLastContent();

 private:
  void Take(int contentId);
  ListBox* Neighbour(bool last) const;
  LevelSelection* Panel() const;
};

}  // namespace bw::game
