// Culling maths of the render model: the bounding spheres of the primitives and the test of a
// sphere against a view's clip volume.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/render.h"

namespace bw::render {
namespace {

TEST(MeshBounds, SphereHoldsTheWholeShapeAtItsScaleAndRotation) {
  struct Case {
    Mesh mesh;
    glm::vec3 scale;
    float radius;
  };
  const Case cases[] = {
      {Mesh::Cube, {2, 4, 6}, std::sqrt(14.0f)},          // half extents 1, 2, 3
      {Mesh::Sphere, {1, 1, 1}, std::sqrt(0.75f)},        // held by its unit cube
      {Mesh::Cylinder, {1, 1, 1}, std::sqrt(1.5f)},       // 2 m tall
      {Mesh::Capsule, {2, 1, 2}, std::sqrt(3.0f)},        // 2 m tall, 2 m across
      {Mesh::Plane, {1, 1, 1}, std::sqrt(50.0f)},         // 10 × 10 m, flat
      {Mesh::Quad, {3, 1, 1}, std::sqrt(2.25f + 0.25f)},  // 1 × 1 m, flat
      {Mesh::Cube, {0, 1, 1}, std::sqrt(0.5f)},           // squashed flat on one axis
  };
  for (const Case& c : cases) {
    const glm::mat4 world =
        glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.7f, {0, 1, 0}), c.scale);
    const BoundingSphere s = MeshBounds(c.mesh, world);
    EXPECT_NEAR(s.radius, c.radius, 1e-4f) << MeshName(c.mesh);
    EXPECT_NEAR(glm::length(s.centre - glm::vec3(1, 2, 3)), 0.0f, 1e-5f) << MeshName(c.mesh);
  }
}

TEST(MayBeVisible, OnlyASphereWhollyBeyondAPlaneOfTheViewIsOut) {
  // GL camera at the origin looking down −Z, 60° high, 16:9, 0.3 to 1000 m. At 10 m the view is
  // 10.26 m to each side; the side planes lean 45.8° from the view axis.
  const glm::mat4 clip = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f) *
                         glm::lookAt(glm::vec3(0), {0, 0, -1}, {0, 1, 0});
  struct Case {
    glm::vec3 centre;
    float radius;
    bool visible;
  };
  const Case cases[] = {
      {{0, 0, -10}, 1, true},       // ahead
      {{0, 0, 10}, 1, false},       // behind
      {{0, 0, 10}, 11, true},       // behind, but reaching past the near plane
      {{-12, 0, -10}, 1, false},    // 1.21 m beyond the left plane
      {{-12, 0, -10}, 1.5f, true},  // reaching over it
      {{0, 8, -10}, 1, false},      // above: the view is 5.77 m high there
      {{0, 0, -1002}, 1, false},    // beyond the far plane
      {{0, 0, -1002}, 3, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MayBeVisible(clip, {c.centre, c.radius}), c.visible)
        << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << " r " << c.radius;
}

}  // namespace
}  // namespace bw::render
