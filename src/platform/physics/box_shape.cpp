/*
 * Builds Bullet's box from half extents: size 2 at scale -3 gives half extent 3.
 */
#include "platform/physics/box_shape.h"

#include "platform/physics/bullet_convert.h"

namespace hw::physics {

std::unique_ptr<btCollisionShape> BoxShape::buildShape(const math::Vec3& scale) const {
  math::Vec3 half = glm::abs(size * scale) * 0.5f;
  return std::make_unique<btBoxShape>(toBt(half));
}

}  // namespace hw::physics
