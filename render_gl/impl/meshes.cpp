#include "render_gl/impl/meshes.h"

#include <cmath>

namespace bw::render_gl {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Builder {
  MeshData m;
  uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<uint32_t>(m.vertices.size() - 1);
  }
  // Adds a triangle and orders it so that its geometric normal agrees with the vertex
  // normals: one rule for every primitive instead of a winding to get right per face.
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    const Vertex &va = m.vertices[a], &vb = m.vertices[b], &vc = m.vertices[c];
    const glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    const glm::vec3 n = va.normal + vb.normal + vc.normal;
    if (glm::dot(face, n) < 0) std::swap(b, c);
    if (glm::dot(face, face) < 1e-14f) return;  // degenerate (a pole of a sphere ring)
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
};

MeshData Cube() {
  Builder b;
  // Each face: normal, the face's right and up as seen from outside (for its UVs).
  const glm::vec3 faces[6][3] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (auto& f : faces) {
    const glm::vec3 n = f[0], r = f[1], u = f[2];
    const glm::vec3 c = n * 0.5f;
    uint32_t i0 = b.Add(c - r * 0.5f - u * 0.5f, n, {0, 0});
    uint32_t i1 = b.Add(c + r * 0.5f - u * 0.5f, n, {1, 0});
    uint32_t i2 = b.Add(c + r * 0.5f + u * 0.5f, n, {1, 1});
    uint32_t i3 = b.Add(c - r * 0.5f + u * 0.5f, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
  }
  return b.m;
}

// A surface of revolution about Y from a profile of (radius, y, normal in the r-y plane, v).
struct ProfilePoint {
  float r, y;
  glm::vec2 n;
  float v;
};
void Revolve(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
  const uint32_t base = static_cast<uint32_t>(b.m.vertices.size());
  for (const ProfilePoint& p : profile) {
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / segments;
      const float a = u * 2 * kPi;
      const float cx = std::sin(a), cz = std::cos(a);
      b.Add({p.r * cx, p.y, p.r * cz}, glm::normalize(glm::vec3(p.n.x * cx, p.n.y, p.n.x * cz)), {u, p.v});
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (size_t i = 0; i + 1 < profile.size(); ++i)
    for (uint32_t s = 0; s < row - 1; ++s) {
      const uint32_t a = base + static_cast<uint32_t>(i) * row + s;
      b.Quad(a, a + 1, a + row + 1, a + row);
    }
}

void Cap(Builder& b, float y, float radius, bool up, int segments) {
  const glm::vec3 n{0, up ? 1.0f : -1.0f, 0};
  const uint32_t centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    const float a = static_cast<float>(s) / segments * 2 * kPi;
    b.Add({radius * std::sin(a), y, radius * std::cos(a)}, n,
          {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
  }
  for (int s = 0; s < segments; ++s) b.Tri(centre, centre + 1 + s, centre + 2 + s);
}

MeshData Sphere(int segments) {
  Builder b;
  std::vector<ProfilePoint> profile;
  const int rings = segments / 2;
  for (int i = 0; i <= rings; ++i) {
    const float t = static_cast<float>(i) / rings;  // 0 bottom, 1 top
    const float phi = -kPi / 2 + t * kPi;
    profile.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), {std::cos(phi), std::sin(phi)}, t});
  }
  Revolve(b, profile, segments);
  return b.m;
}

MeshData Cylinder(int segments) {
  Builder b;
  Revolve(b, {{0.5f, -1, {1, 0}, 0}, {0.5f, 1, {1, 0}, 1}}, segments);
  Cap(b, 1, 0.5f, true, segments);
  Cap(b, -1, 0.5f, false, segments);
  return b.m;
}

MeshData Capsule(int segments) {
  Builder b;
  std::vector<ProfilePoint> profile;
  const int half = segments / 4;
  // Lower hemisphere centred at y −0.5, upper at +0.5: total height 2, radius 0.5.
  for (int i = 0; i <= half; ++i) {
    const float phi = -kPi / 2 + static_cast<float>(i) / half * kPi / 2;
    profile.push_back(
        {0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), {std::cos(phi), std::sin(phi)}, 0});
  }
  for (int i = 0; i <= half; ++i) {
    const float phi = static_cast<float>(i) / half * kPi / 2;
    profile.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), {std::cos(phi), std::sin(phi)}, 0});
  }
  for (auto& p : profile) p.v = (p.y + 1) / 2;
  Revolve(b, profile, segments);
  return b.m;
}

MeshData Cone(int segments) {
  Builder b;
  // Side normals lean up by the slope: radius 0.5 over height 1.
  const glm::vec2 n = glm::normalize(glm::vec2(1, 0.5f));
  Revolve(b, {{0.5f, -0.5f, n, 0}, {0.0005f, 0.5f, n, 1}}, segments);
  Cap(b, -0.5f, 0.5f, false, segments);
  return b.m;
}

MeshData Plane() {
  Builder b;
  // A 10 × 10 grid, like the usual engine plane, so vertex fog and lighting stay smooth.
  const int cells = 10;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float u = static_cast<float>(x) / cells, v = static_cast<float>(z) / cells;
      b.Add({-5 + 10 * u, 0, -5 + 10 * v}, {0, 1, 0}, {u, v});
    }
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      const uint32_t a = static_cast<uint32_t>(z * (cells + 1) + x);
      b.Quad(a, a + 1, a + cells + 2, a + cells + 1);
    }
  return b.m;
}

MeshData QuadMesh() {
  Builder b;
  const glm::vec3 n{0, 0, -1};
  uint32_t i0 = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
  uint32_t i1 = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
  uint32_t i2 = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
  uint32_t i3 = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
  b.Quad(i0, i1, i2, i3);
  return b.m;
}

}  // namespace

MeshData MakeMesh(render::Mesh mesh, MeshDetail detail) {
  // Round shapes: 32 segments around, 16 in the low detail.
  const int segments = detail == MeshDetail::Low ? 16 : 32;
  switch (mesh) {
    case render::Mesh::Cube:
      return Cube();
    case render::Mesh::Sphere:
      return Sphere(segments);
    case render::Mesh::Cylinder:
      return Cylinder(segments);
    case render::Mesh::Capsule:
      return Capsule(segments);
    case render::Mesh::Plane:
      return Plane();
    case render::Mesh::Quad:
      return QuadMesh();
    case render::Mesh::Cone:
      return Cone(segments);
  }
  return Cube();
}

}  // namespace bw::render_gl
