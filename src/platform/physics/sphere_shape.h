#pragma once
// A sphere collider. Non-uniform scale uses the largest axis, as a sphere cannot stretch.

#include "platform/physics/collision_shape.h"

namespace hw::physics {

class SphereShape : public CollisionShape {
 public:
  static constexpr std::string_view kTypeName = "SphereShape";
  static void describe(scene::ClassBuilder<SphereShape>& c) {
    describeBase(c);
    c.field("radius", &SphereShape::radius);
  }

  float radius = 0.5f;  // metres, before the object's scale

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const math::Vec3& scale) const override;
};

}  // namespace hw::physics
