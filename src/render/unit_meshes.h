#pragma once
// The unit meshes, centred on the origin and one metre across: a box, a sphere, a cylinder
// along Y, and a plane in XZ facing +Y. Plain vertex lists, uploaded once by the renderer.

#include "platform/math/math.h"
#include "render/shape_batches.h"

#include <cstdint>
#include <vector>

namespace hw::render {

struct MeshVertex {
  math::Vec3 position;
  math::Vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
};

MeshData makeUnitMesh(MeshKind kind);

}  // namespace hw::render
