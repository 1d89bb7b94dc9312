#pragma once
// One task of a level, as the objective panel shows it: the briefing sentence that starts it,
// what counts it ("2 of 3 scoops", read from the counting component of `counter`), and the
// zone the edge arrow points to while the player drives there. A level lists its tasks as
// objects under its root carrying this component, so a new level needs content only.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "flow/TaskCount.h"
#include "platform/scenes/bindings.h"

namespace bw::game {

class ObjectiveTask : public Component, public scenes::LoadChecked {
  BW_CLASS(ObjectiveTask)
 public:
  /// The mission sentence exactly as the briefing shows it; the task is current while the
  /// briefing's text is this sentence.
  std::string sentence;
  /// Optional: an object carrying a counting component (the progress bar, the wall's course
  /// counter, the excavator); its count is the task's "n of N".
  Ref<Object> counter;
  /// Optional: the word after the count ("scoops": "1 of 3 scoops").
  std::string countNoun;
  /// Optional: the destination zone; the edge arrow points to it while it is off screen, or
  /// on screen but farther than arrowFarM from the camera.
  Ref<Object> target;
  /// Optional, in place of `target`: a group of zones the player may take in any order (level
  /// 6's gates); the arrow points to the one of its active children nearest the camera.
  Ref<Object> nearestOf;
  float arrowFarM = 40.0f;

  /// Where the arrow points now: `target`, else the nearest active child of `nearestOf` to
  /// `from`; null when there is none (reached, removed, inactive).
  const Object* ArrowTarget(glm::vec3 from) const;

  /// The counting component of `counter`, or null.
  const TaskCount* Count() const;
  /// "2 of 3 scoops", "5" for a count without a total, "" without a counter.
  std::string CountText() const;

  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;
};

}  // namespace bw::game
