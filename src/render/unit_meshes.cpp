/*
 * Builds the vertex and index lists of the unit shapes. makeUnitMesh picks a builder by kind: box
 * and plane are made of addQuad faces, while sphere and cylinder sweep an angle and then index the
 * points they laid down. Indices count from the start of the mesh's own vertex list, so the index
 * loops depend on the exact order in which vertices are pushed.
 */
#include "render/unit_meshes.h"

#include <cmath>
#include <numbers>

namespace hw::render {

namespace {

constexpr int kSegments = 20;       // around a sphere or cylinder
constexpr int kRings = 12;          // pole to pole of a sphere
constexpr int kCoarseSegments = 9;  // around a blob, or a round mesh in the shadow map
constexpr int kCoarseRings = 6;

void addQuad(MeshData& m, math::Vec3 a, math::Vec3 b, math::Vec3 c, math::Vec3 d, math::Vec3 n) {
  // Read before the push, so the six indices address this quad's own four vertices: the second
  // quad of a mesh gets base 4 and indices 4, 5, 6, 4, 6, 7.
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (const auto& p : {a, b, c, d}) m.vertices.push_back({p, n});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData box() {
  MeshData m;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      math::Vec3 n(0.0f);
      n[axis] = sign;
      math::Vec3 u(0.0f), v(0.0f);
      u[(axis + 1) % 3] = h;
      v[(axis + 2) % 3] = h;
      const math::Vec3 c = n * h;
      addQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
  return m;
}

MeshData sphere(int segments, int rings) {
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    const float phi = std::numbers::pi_v<float> * static_cast<float>(r) / rings;
    // The bound is inclusive: the last column repeats the first one's position after a full turn,
    // so the index loop needs no wrap-around. With 20 segments and 12 rings this gives 21 by 13,
    // or 273 vertices.
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / segments;
      const math::Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      m.vertices.push_back({n * 0.5f, n});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + row;
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

MeshData cylinder(int segments) {
  MeshData m;
  const float h = 0.5f;
  for (int s = 0; s <= segments; ++s) {
    const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / segments;
    const math::Vec3 n{std::cos(theta), 0.0f, std::sin(theta)};
    m.vertices.push_back({n * 0.5f + math::Vec3(0, -h, 0), n});
    m.vertices.push_back({n * 0.5f + math::Vec3(0, h, 0), n});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    const uint32_t a = s * 2;
    m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  // The caps get vertices of their own instead of reusing the side's rim, because a rim point
  // needs a vertical normal here and a horizontal one on the side.
  for (float sign : {-1.0f, 1.0f}) {
    const auto centre = static_cast<uint32_t>(m.vertices.size());
    const math::Vec3 n{0.0f, sign, 0.0f};
    m.vertices.push_back({n * h, n});
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / segments;
      m.vertices.push_back({{0.5f * std::cos(theta), sign * h, 0.5f * std::sin(theta)}, n});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
  }
  return m;
}

MeshData plane() {
  MeshData m;
  addQuad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, math::kUp);
  return m;
}

}  // namespace

MeshData makeUnitMesh(MeshKind kind, bool coarse) {
  switch (kind) {
    case MeshKind::Box: return box();
    case MeshKind::Sphere: return coarse ? sphere(kCoarseSegments, kCoarseRings) : sphere(kSegments, kRings);
    case MeshKind::Cylinder: return cylinder(coarse ? kCoarseSegments : kSegments);
    case MeshKind::Plane: return plane();
    case MeshKind::Blob: return sphere(kCoarseSegments, kCoarseRings);
  }
  // Reached when kind holds a value outside the cases above; the caller then gets an empty mesh.
  return {};
}

}  // namespace hw::render
