#pragma once
// A stand-in for a level's building tasks that are not made yet: a button bound to CountItem()
// counts one finished item on the level's progress bar per click, as the real task would, and
// hides itself once it has counted all the items it stands for. Scene bindings call handlers
// without arguments, so this is how a button reaches ProgressBar.Progress(100).
#include "flow/ProgressBar.h"

namespace bw::game {

class StandInTask : public Component {
  BW_CLASS(StandInTask)
 public:
  /// How many items the missing tasks would count; the object hides after the last. Default 1.
  int items = 1;
  /// Optional: the bar to count on; the scene's single ProgressBar when not set.
  Ref<ProgressBar> progress;
  int counted = 0;  ///< working: items counted so far

  /// Counts one item with Progress(100) while items are left; after the last one the object
  /// (the button) is deactivated, so further clicks cannot reach it.
  void CountItem();
};

}  // namespace bw::game
