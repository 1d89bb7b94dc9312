/*
 * Forwards each trigger contact of a brick to TouchWallCourse, along with a constant description
 * of the brick course and this brick's own childCount.
 */
#include "building/Brick.h"

#include "building/WallCourse.h"
#include "platform/physics/physics.h"

namespace bw::game {

void Brick::Describe(reflect::ClassBuilder<Brick>&) {}
BW_REGISTER(Brick)

void Brick::OnTriggerEnter(physics::Collider& other) {
  // Initialised once, on the first contact, and shared by all bricks.
  static const WallPieceKind kBrick{.courseName = "BricksLine",
                                    .fullLog = nullptr,
                                    .nextText = "Place Cement now",
                                    .nextIsBricks = false,
                                    .logSlots = true,
                                    .bedScale = std::nullopt};
  TouchWallCourse(*this, other.GetObject(), childCount, kBrick);
}

}  // namespace bw::game
