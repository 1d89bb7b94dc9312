#pragma once
// The touch and mouse drag of the wall pieces and rods. A press on a piece tagged "PickAble"
// grabs it; while held it follows the pointer in the plane that faces the camera through the
// point where it was grabbed, keeping its grab offset; released anywhere but on its target it
// glides home in 1 s. The piece scripts (Brick, Cement, PlacingRods) end the drag themselves
// when they snap the held piece into a slot.
#include <optional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/drag_assist.h"
#include "platform/physics/physics.h"

namespace bw::game {

class PlacingBricks : public Component {
  BW_CLASS(PlacingBricks)
 public:
  Ref<Object> initialPos;    ///< parent of the piece being dragged: its start seat (none: a bare piece)
  bool activeTouch = false;  ///< not read
  Ref<Object> gObj;          ///< the piece held now; none when no drag is in progress
  physics::Plane objPlane;   ///< the drag plane: faces the camera, through the grab point
  glm::vec3 mO{0.0f};        ///< grab offset: piece position minus the grab point on the plane

  static constexpr float kGoBackSec = 1.0f;  ///< the glide home of a released piece

  /// Offers the pieces to the keys and the pad (input::DragAssist): the pieces on screen that
  /// a course or zone open now takes, and the slot each would be laid in.
  void Start() override;
  void Update() override;
  /// The picking ray under the pointer: from the near plane towards the far plane of the
  /// scene's camera. Nothing without a camera.
  std::optional<physics::Ray> GenerateMouseRay() const;
  /// Drops the held piece where it is when it is `piece` (or any piece, with null): the drag
  /// ends without the glide home. The piece scripts call this when they place their piece.
  void LetGo(const Object* piece);

 private:
  // Where a piece was when it was first grabbed: its seat and its pose on it. Kept while the
  // piece glides home, so a piece grabbed again on its way keeps its true start.
  struct Home {
    Ref<Object> piece, parent;
    bool hadParent = false;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool wasKinematic = true;
    bool returning = false;
  };
  std::vector<input::DragSpot> KeySources();
  std::vector<input::DragSpot> KeyTargets(Object& piece);
  /// The piece as KeySources offers it (`checkZone`: only while its zone is open).
  std::optional<input::DragSpot> KeySpot(Object& piece, bool checkZone);
  void Grab(glm::vec2 px);
  void Drag(glm::vec2 px);
  void Release();
  Home& HomeOf(Object& piece);
  void Settle(Home& home);
  std::vector<Home> homes_;
};

}  // namespace bw::game
