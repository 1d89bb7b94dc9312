#pragma once
// The entries of the level carousel: the level numbers its boxes show.
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace bw::game {

class ListBank : public Component {
  BW_CLASS(ListBank)
 public:
  std::vector<int> contents{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  /// The bank of the scene, set when it is created.
  static Ref<ListBank> Instance;

  void Awake() override;
  /// Entry `index` in decimal; "" outside the list.
  std::string getListContent(int index) const;
  int getListLength() const { return static_cast<int>(contents.size()); }
  /// The level number of entry `index`, 0 outside the list.
  int LevelAt(int index) const;
};

}  // namespace bw::game
