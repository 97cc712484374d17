/*
 * Checks the index list, then copies the scaled triangles into a Bullet mesh whose lifetime is
 * tied to the shape that reads it. Bad data is logged and yields null instead of a shape.
 */
#include "platform/physics/mesh_shape.h"

#include "platform/log/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/scene/scene_object.h"

namespace hw::physics {

namespace {

// Listed as the first base of OwnedMeshShape, so the mesh exists before Bullet's constructor reads
// it and is freed only after the shape's destructor.
struct MeshStorage {
  std::unique_ptr<btTriangleMesh> mesh;
};

// The Bullet shape only points at its triangles: keep them together.
struct OwnedMeshShape : MeshStorage, btBvhTriangleMeshShape {
  explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
      : MeshStorage{std::move(m)}, btBvhTriangleMeshShape(mesh.get(), true) {}
};

}  // namespace

std::unique_ptr<btCollisionShape> MeshShape::buildShape(const math::Vec3& scale) const {
  if (triangles.empty() || triangles.size() % 3 != 0) {
    log::error("MeshShape on '{}': triangles holds {} indices; it needs three per triangle (at least one)",
               object().path(), triangles.size());
    return nullptr;
  }
  for (size_t i = 0; i < triangles.size(); ++i) {
    if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= vertices.size()) {
      log::error("MeshShape on '{}': triangle index {} at entry {} is outside the {} vertices", object().path(),
                 triangles[i], i, vertices.size());
      return nullptr;
    }
  }
  auto mesh = std::make_unique<btTriangleMesh>();
  // The scale is baked into the vertices, so a different scale needs a newly built shape.
  for (size_t i = 0; i < triangles.size(); i += 3)
    mesh->addTriangle(toBt(vertices[triangles[i]] * scale), toBt(vertices[triangles[i + 1]] * scale),
                      toBt(vertices[triangles[i + 2]] * scale));
  return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

}  // namespace hw::physics
