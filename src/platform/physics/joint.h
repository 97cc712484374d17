#pragma once
// The base of joints between the PhysicsBody on this object and `connectedBody` (the world when
// none was set). The constraint exists while both bodies are in the world; it is made at the next
// step once they are (after a load or spawn) and dropped when either leaves.

#include "platform/math/math.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/component.h"
#include "platform/scene/object_ref.h"

#include <memory>

class btTransform;
class btTypedConstraint;
class btRigidBody;

namespace hw::physics {

class PhysicsWorld;

class Joint : public scene::Component {
 public:
  ~Joint() override;

  scene::ComponentRef<PhysicsBody> connectedBody;  // none: held to a fixed point in the world
  math::Vec3 anchor{0.0f};                         // metres, local to this object

  /// True while the constraint is in the Bullet world.
  bool connected() const { return constraint_ != nullptr; }

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  template <class T>
  static void describeBase(scene::ClassBuilder<T>& c) {
    c.template field<scene::ComponentRef<PhysicsBody>>("connectedBody", &T::connectedBody)
        .template field<math::Vec3>("anchor", &T::anchor);
  }

 protected:
  Joint();  // out of line: members hold Bullet types this header only declares
  /// pivotA / pivotB are in each body's frame; b is null for a world joint.
  virtual std::unique_ptr<btTypedConstraint> buildConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                             const btTransform& frameB) const = 0;
  /// The local direction the frames' Z axis is turned onto (a hinge's axis).
  virtual math::Vec3 jointAxis() const { return math::kForward; }

 private:
  friend class PhysicsWorld;
  friend class BodySet;
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btTypedConstraint> constraint_;
  PhysicsBody* bodyA_ = nullptr;  // the bodies the constraint joins while it exists
  PhysicsBody* bodyB_ = nullptr;
};

}  // namespace hw::physics
