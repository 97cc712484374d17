#pragma once
// A capsule collider along one local axis; `height` is end to end, caps included.

#include "platform/physics/collision_shape.h"

namespace hw::physics {

class CapsuleShape : public CollisionShape {
 public:
  static constexpr std::string_view kTypeName = "CapsuleShape";
  static void describe(scene::ClassBuilder<CapsuleShape>& c) {
    describeBase(c);
    c.field("radius", &CapsuleShape::radius).field("height", &CapsuleShape::height).field("direction", &CapsuleShape::direction);
  }

  float radius = 0.5f;  // metres, before the object's scale
  float height = 2.0f;  // metres end to end; at least 2 * radius
  int direction = 1;    // 0 = X, 1 = Y, 2 = Z axis

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const math::Vec3& scale) const override;
};

}  // namespace hw::physics
