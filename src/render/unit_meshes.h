#pragma once
// The unit meshes, centred on the origin and one metre across: a box, a sphere, a cylinder
// along Y, a plane in XZ facing +Y, and a coarse sphere. Plain vertex lists, uploaded once by the renderer.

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

/// `coarse` gives a round mesh fewer sides, for the shadow map, where its outline is all
/// that shows.
MeshData makeUnitMesh(MeshKind kind, bool coarse = false);

}  // namespace hw::render
