#pragma once
// What a cast hit.

#include "platform/math/math.h"
#include "platform/scene/object_ref.h"

namespace hw::scene {
class SceneObject;
}

namespace hw::physics {

class CollisionShape;

/// Empty (hit() false) when nothing was hit.
struct HitRecord {
  math::Vec3 point{0.0f};
  math::Vec3 normal{0.0f};
  float distance = 0.0f;                // metres from the cast origin
  CollisionShape* collider = nullptr;   // valid for the frame of the query
  scene::ObjectRef colliderObjectRef;   // the collider's own scene object
  scene::ObjectRef objectRef;           // the object of the collider's body, else the collider's object

  bool hit() const { return collider != nullptr && objectRef.get() != nullptr; }
  scene::SceneObject* object() const { return collider ? objectRef.get() : nullptr; }
  scene::SceneObject* colliderObject() const { return collider ? colliderObjectRef.get() : nullptr; }
};

}  // namespace hw::physics
