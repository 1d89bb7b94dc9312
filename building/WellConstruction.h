#pragma once
// A structure that builds itself from its heap of material. The heap carries a trigger volume
// and this script; the model is an object tagged "Well" whose children are the target pieces
// (mesh, material, world pose, local scale). When the model enters the heap's volume the heap
// sends out one piece after another: a copy of `placingPrefab` flies from the heap to its target
// child, growing to the child's scale, and the heap shrinks a little per piece. When every piece
// has landed the heap vanishes and the level completes 3 s later (level 4: the well counts one
// item on the bar); in levels 6 and 7 that completion starts early, at piece 176 and 159, while
// the rest is still built (invisibly).
//
//   arrival ──> piece 0 ─timeSpeed─> piece 1 ... piece total-1 ─timeSpeed─> heap hidden ─3 s─> complete
//
// Details and choices: docs/building-well.md.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/engine.h"

namespace bw::game {

class WellConstruction : public Component {
  BW_CLASS(WellConstruction)
 public:
  // ---- configured -----------------------------------------------------------------------
  Ref<Object> placingPrefab;       ///< copied for every piece; switched off when the build finishes
  Ref<Object> level5NewCamTarget;  ///< free-look camera target once the build starts in level 5
  Ref<Object> level6NewCamTarget;  ///< the same in level 6
  bool isAllow = false;            ///< the build may start; when false an arriving model is ignored
  float timeSpeed = 0.5f;          ///< seconds per piece: heap shrink, piece growth and flight

  // ---- working state --------------------------------------------------------------------
  int total = 0;                                 ///< pieces: the model's child count when the build starts
  int current = 0;                               ///< the child being built
  Ref<Object> temp;                              ///< the model that arrived
  glm::vec3 currentPos{0.0f};                    ///< world position of the current child
  glm::vec3 currentScale{1.0f};                  ///< local scale of the current child
  glm::vec3 orgScale{1.0f};                      ///< the heap's target scale, shrinking per piece
  glm::quat currentRot{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation of the current child

  static constexpr float kCompleteDelaySec = 3.0f;
  static constexpr float kWallClipDistance = 40.0f;  ///< the free-look camera's closest distance
  static constexpr int kLevel6EarlyPiece = 176;
  static constexpr int kLevel7EarlyPiece = 159;
  /// The level whose well counts one item on the progress bar instead of completing the level
  /// (level 4's well is built beside the house while the crane's other parts are still to set).
  static constexpr int kBarLevel = 4;

  void OnTriggerEnter(physics::Collider& other) override;
  /// Builds piece `n` (always `current`); each landing chains the next.
  void ConstructionMagic(int n);
  /// 3 s, then the level completes (the GameManager acts on the first report only); in level 4
  /// the well counts one item on the progress bar instead.
  Routine WaitForComplete();

  /// Every piece has landed (or was skipped) and the heap has vanished.
  bool finished() const { return finished_; }

 private:
  void Finish();
  void EarlyFinish();
  bool finished_ = false;
  bool earlyDone_ = false;
  bool counted_ = false;
};

}  // namespace bw::game
