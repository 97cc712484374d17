#pragma once
// A box collider centred on `center`.

#include "platform/physics/collision_shape.h"

namespace hw::physics {

class BoxShape : public CollisionShape {
 public:
  static constexpr std::string_view kTypeName = "BoxShape";
  static void describe(scene::ClassBuilder<BoxShape>& c) {
    describeBase(c);
    c.field("size", &BoxShape::size);
  }

  math::Vec3 size{1.0f};  // metres, full edge lengths before the object's scale

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const math::Vec3& scale) const override;
};

}  // namespace hw::physics
