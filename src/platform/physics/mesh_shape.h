#pragma once
// A static triangle mesh collider (city geometry). Always static, even under a PhysicsBody:
// Bullet cannot move a triangle mesh as part of a dynamic body.

#include "platform/physics/collision_shape.h"

#include <vector>

namespace hw::physics {

class MeshShape : public CollisionShape {
 public:
  static constexpr std::string_view kTypeName = "MeshShape";
  static void describe(scene::ClassBuilder<MeshShape>& c) {
    describeBase(c);
    c.field("vertices", &MeshShape::vertices).field("triangles", &MeshShape::triangles);
  }

  std::vector<math::Vec3> vertices;  // metres, local to the object (before its scale)
  std::vector<int> triangles;        // three vertex indices per triangle

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const math::Vec3& scale) const override;
  bool canBeCompoundChild() const override { return false; }
};

}  // namespace hw::physics
