#pragma once
// Primitive mesh geometry, generated once on the CPU (no GL here).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/render.h"

namespace bw::render_gl {

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangles; (b − a) × (c − a) points along the outward normal
};

/// The geometry of a primitive, in the sizes documented on render::Mesh.
MeshData MakeMesh(render::Mesh mesh);

}  // namespace bw::render_gl
