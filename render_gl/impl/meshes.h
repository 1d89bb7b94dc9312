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

/// Round primitives in full detail, or with half the segments each way (a quarter of the
/// triangles) for small or shadow-only drawing on a software rasteriser. Boxes, planes and quads
/// are the same in both.
enum class MeshDetail { Full, Low };

/// The geometry of a primitive, in the sizes documented on render::Mesh.
MeshData MakeMesh(render::Mesh mesh, MeshDetail detail = MeshDetail::Full);

}  // namespace bw::render_gl
