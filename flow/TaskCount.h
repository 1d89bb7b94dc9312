#pragma once
// What a counted task reports to the objective panel: items done so far and items in all. A
// component that counts a level's work (the progress bar, the wall's courses, the excavator's
// scoops) implements it, so the panel reads "2 of 3" from the task itself.
namespace bw::game {

class TaskCount {
 public:
  virtual ~TaskCount() = default;
  virtual int CountDone() const = 0;
  /// 0 or less: the task does not know its total (the panel shows the count alone).
  virtual int CountTotal() const = 0;
};

}  // namespace bw::game
