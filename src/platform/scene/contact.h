#pragma once
// What contact and trigger hooks are told about the other side.

#include "platform/math/math.h"
#include "platform/scene/object_ref.h"

#include <vector>

namespace hw::physics {
class CollisionShape;
class PhysicsBody;
}  // namespace hw::physics

namespace hw::scene {

struct ContactPoint {
  math::Vec3 point{0.0f};
  math::Vec3 normal{0.0f};  // pointing from the other object towards this one
  float separation = 0.0f;  // negative when penetrating
};

struct Contact {
  ObjectRef other;                               // the other object
  physics::CollisionShape* shape = nullptr;          // our shape in the contact
  physics::CollisionShape* otherShape = nullptr;
  physics::PhysicsBody* otherBody = nullptr;     // may be none (static collider)
  math::Vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> points;
};

}  // namespace hw::scene
