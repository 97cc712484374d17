#pragma once
// The base of every collider. A shape under a PhysicsBody (on its object or a descendant) is a
// compound child of the nearest such body; a shape without one is static and moves only when
// code moves its object. Triggers and mesh shapes are always collision objects of their own
// that follow their scene object. The object's lossy scale is baked into the shape's size.

#include "platform/math/math.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/component.h"

#include <memory>
#include <string_view>

class btCollisionShape;
class btCollisionObject;

namespace hw::physics {

class PhysicsBody;
class PhysicsWorld;

class CollisionShape : public scene::Component {
 public:
  ~CollisionShape() override;

  math::Vec3 center{0.0f};      // metres, in the object's local (scaled) space
  bool isTrigger = false;       // reports overlaps, never pushes; casts never hit it
  float staticFriction = 0.6f;  // kept for scene files; Bullet has one coefficient
  float dynamicFriction = 0.6f; // the friction coefficient Bullet uses, 0..1+

  /// Changes friction at run time (the body's friction when this is its first shape).
  void setFriction(float staticValue, float dynamicValue);

  /// Rebuilds the collider from its fields. Scene files set fields before a shape joins the
  /// world; code that changes size, center or isTrigger afterwards calls this.
  void refresh();

  /// The body this shape belongs to (nearest live PhysicsBody up the hierarchy), or nullptr.
  PhysicsBody* body() const { return body_; }
  /// True while the shape is part of the physics world.
  bool inWorld() const { return world_ != nullptr; }

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  template <class T>
  static void describeBase(scene::ClassBuilder<T>& c) {
    // Members of this base convert to T's member pointers only when the type is named.
    c.template field<math::Vec3>("center", &T::center)
        .template field<bool>("isTrigger", &T::isTrigger)
        .template field<float>("staticFriction", &T::staticFriction)
        .template field<float>("dynamicFriction", &T::dynamicFriction);
  }

 protected:
  CollisionShape();  // out of line: members hold Bullet types this header only declares
  /// Builds the Bullet shape at `scale` (absolute lossy scale); nullptr when the data is bad (logged).
  virtual std::unique_ptr<btCollisionShape> buildShape(const math::Vec3& scale) const = 0;
  /// False for shapes Bullet cannot move inside a body (triangle meshes).
  virtual bool canBeCompoundChild() const { return true; }

 private:
  friend class PhysicsWorld;
  friend class BodySet;
  friend class ContactTracker;
  friend class StaticBake;
  friend class PhysicsBody;

  PhysicsWorld* world_ = nullptr;
  PhysicsBody* body_ = nullptr;                     // owner for hits and events
  std::unique_ptr<btCollisionShape> shape_;         // sized at bakedScale_
  std::unique_ptr<btCollisionObject> standalone_;   // own collision object (static, trigger, mesh)
  math::Vec3 bakedScale_{1.0f};
  int trackIndex_ = -1;   // slot in the world's transform watch list (standalone only)
  int contactCount_ = 0;  // pairs of the last step this shape is in
};

}  // namespace hw::physics
