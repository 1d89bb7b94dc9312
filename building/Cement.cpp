#include "building/Cement.h"

#include "building/WallCourse.h"
#include "platform/physics/physics.h"

namespace bw::game {

void Cement::Describe(reflect::ClassBuilder<Cement>&) {}
BW_REGISTER(Cement)

void Cement::OnTriggerEnter(physics::Collider& other) {
  // A laid lump flattens into a mortar bed under the next brick course.
  static const WallPieceKind kCement{.courseName = "CementLine",
                                     .fullLog = "Place Bricks now",
                                     .nextText = "Place bricks now",
                                     .nextIsBricks = true,
                                     .logSlots = false,
                                     .bedScale = glm::vec3(0.2479986f, 0.08f, 0.1635892f)};
  TouchWallCourse(*this, other.GetObject(), childCount, kCement);
}

}  // namespace bw::game
