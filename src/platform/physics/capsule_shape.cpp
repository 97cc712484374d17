/*
 * Turns the capsule's fields and its object's scale into Bullet's capsule for the chosen axis.
 */
#include "platform/physics/capsule_shape.h"

#include "platform/log/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/scene/scene_object.h"

#include <algorithm>

namespace hw::physics {

std::unique_ptr<btCollisionShape> CapsuleShape::buildShape(const math::Vec3& scale) const {
  int axis = direction;
  if (axis < 0 || axis > 2) {
    log::error("CapsuleShape on '{}': direction {} is not 0 (X), 1 (Y) or 2 (Z); using Y", object().path(), direction);
    axis = 1;
  }
  math::Vec3 s = glm::abs(scale);
  float along = s[axis];
  // A capsule has one radius, so the larger cross scale wins: radius 0.5 at 1 and 3 gives 1.5.
  float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  float r = std::abs(radius) * across;
  // Keeps the straight part from going negative: height 2 with r 1.5 becomes 3, a sphere.
  float h = std::max(std::abs(height) * along, 2.0f * r);
  float cylinder = h - 2.0f * r;  // Bullet measures the straight part only
  switch (axis) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default: return std::make_unique<btCapsuleShape>(r, cylinder);
  }
}

}  // namespace hw::physics
