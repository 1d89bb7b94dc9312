#pragma once
// The small panel that keeps the current task on screen while a level plays: the mission
// sentence the briefing gave, the task's count ("2 of 3 scoops") with a short "+1" when it
// rises, the level's elapsed game time, and an arrow on the screen's edge towards the task's
// destination while that is off screen or far. The tasks come from the level's content
// (ObjectiveTask objects under the playing level's root).
#include <string>

#include "flow/ObjectiveTask.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"

namespace bw::game {

class GameManager;
class HandlingFirstLevel;
class MissionAI;

class ObjectivePanel : public Component {
  BW_CLASS(ObjectivePanel)
 public:
  Ref<ui::Text> txtTask;     ///< the mission sentence
  Ref<ui::Text> txtCount;    ///< "2 of 3 scoops"; hidden while the task counts nothing
  Ref<ui::Text> txtTime;     ///< "Time 1:05.3"
  Ref<ui::Text> txtPlusOne;  ///< "+1", shown for plusOneSec after the count rises
  /// The edge arrow: its Image shows sprite `arrowSprite` + "_<k>" for k = 0..15, the arrow
  /// turned k × 22.5 degrees counter-clockwise from pointing right.
  Ref<ui::RectLayout> edgeArrow;
  std::string arrowSprite = "ui_arrow";
  float plusOneSec = 1.2f;
  float arrowMargin = 70.0f;       ///< canvas units between the arrow's centre and the screen's edge
  float arrowAboveTarget = 70.0f;  ///< canvas units between a far target and the arrow above it

  void Update() override;

  /// The task whose sentence the briefing shows now, or null.
  const ObjectiveTask* CurrentTask() const { return task_.Get(); }
  /// Where the arrow goes, from the target's position in the camera's frame.
  struct ArrowPlace {
    enum Kind { None, Edge, Over } kind = None;
    /// Edge: the unit direction on the screen (x right, y up) the arrow points, from the centre
    /// to where it sits on the edge. Over: (0, -1), the arrow points down at the target.
    glm::vec2 direction{0.0f};
    /// Over: the target's place on the screen, -1..1 each way.
    glm::vec2 ndc{0.0f};
  };
  /// None while the target is on screen and within farM of the camera; Over while it is on
  /// screen but farther (the arrow hangs above it); Edge while it is off screen or behind.
  static ArrowPlace PlaceArrow(glm::vec3 inCamera, float tanHalfFov, float aspect, float farM);
  /// The sprite index 0..15 for a screen direction.
  static int ArrowIndex(glm::vec2 direction);

 private:
  std::string Sentence();
  bool StoryShowing();
  void UpdateArrow(const ObjectiveTask* task);

  Ref<MissionAI> mission_;
  Ref<GameManager> game_;
  Ref<ObjectiveTask> task_;
  Ref<HandlingFirstLevel> story_;
  Ref<Object> lastCounter_;
  std::string sentence_;
  int lastDone_ = -1;
  float plusOneUntil_ = -1.0f;
};

}  // namespace bw::game
