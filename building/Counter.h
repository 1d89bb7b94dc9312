#pragma once
// The slot and course counter shared by the brick, cement and rod tasks: `count` is the next
// slot of the open course, `lineCount` the open course. Only the open course's box trigger is
// enabled, so only it accepts pieces; after the last course none is.
#include <vector>

#include "flow/TaskCount.h"
#include "platform/core/object.h"

namespace bw::game {

class Counter : public Component, public TaskCount {
  BW_CLASS(Counter)
 public:
  int count = 0;           ///< index of the next slot to fill in the open course; tasks reset it to 0
  int lineCount = 0;       ///< index of the open course
  Ref<Object> brickHand;   ///< hint hand shown when bricks are next (switched by the wall task)
  Ref<Object> cementHand;  ///< hint hand shown when cement is next (switched by the wall task)
  /// The courses in order; each carries a box trigger volume.
  std::vector<Ref<Object>> lines;

  /// One more piece placed: count += 1.
  void Counting();
  /// Opens the next course: lineCount += 1, then the box trigger of course i is enabled exactly
  /// when i == lineCount.
  void ManageLines();

  /// The wall's courses: closed ones of all configured.
  int CountDone() const override { return lineCount; }
  int CountTotal() const override { return static_cast<int>(lines.size()); }
};

}  // namespace bw::game
