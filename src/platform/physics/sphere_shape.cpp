/*
 * Builds the Bullet sphere for a collider, folding the object's scale into one radius.
 */
#include "platform/physics/sphere_shape.h"

#include "platform/physics/bullet_convert.h"

#include <algorithm>

namespace hw::physics {

std::unique_ptr<btCollisionShape> SphereShape::buildShape(const math::Vec3& scale) const {
  // Mirrored axes count by size: radius 0.5 at scale (1, -3, 2) gives 1.5.
  math::Vec3 s = glm::abs(scale);
  return std::make_unique<btSphereShape>(std::abs(radius) * std::max({s.x, s.y, s.z}));
}

}  // namespace hw::physics
