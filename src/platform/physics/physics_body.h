#pragma once
// A rigid body on its scene object. Its colliders are the CollisionShapes on its object and on
// descendants up to the next body. Without any it still moves (gravity, forces) but touches nothing.

#include "platform/math/math.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/component.h"

#include <memory>
#include <string_view>
#include <vector>

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace hw::physics {

class CollisionShape;
class PhysicsWorld;

enum class ForceMode {
  Force,           // newtons, over the next step, scaled by 1 / mass
  Acceleration,    // metres per second squared, over the next step, mass ignored
  Impulse,         // newton seconds, now, scaled by 1 / mass
  VelocityChange,  // metres per second, now, mass ignored
};

class PhysicsBody : public scene::Component {
 public:
  static constexpr std::string_view kTypeName = "PhysicsBody";
  /// freezePosition / freezeRotation are Vec3s of 0/1 flags per world axis (1 = frozen).
  static void describe(scene::ClassBuilder<PhysicsBody>& c) {
    c.property("mass", &PhysicsBody::mass, &PhysicsBody::setMass)
        .property("useGravity", &PhysicsBody::useGravity, &PhysicsBody::setUseGravity)
        .property("isKinematic", &PhysicsBody::isKinematic, &PhysicsBody::setKinematic)
        .property("drag", &PhysicsBody::drag, &PhysicsBody::setDrag)
        .property("angularDrag", &PhysicsBody::angularDrag, &PhysicsBody::setAngularDrag)
        .property("freezePosition", &PhysicsBody::freezePosition, &PhysicsBody::setFreezePosition)
        .property("freezeRotation", &PhysicsBody::freezeRotation, &PhysicsBody::setFreezeRotation);
  }

  PhysicsBody();
  ~PhysicsBody() override;

  float mass() const { return mass_; }
  void setMass(float kilograms);  // > 0; smaller values are clamped to 1e-4
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  bool isKinematic() const { return kinematic_; }
  /// A kinematic body follows its object (moved by code) and pushes dynamic bodies.
  void setKinematic(bool on);
  /// For a kinematic body nobody near the camera can see: what code writes to its transform
  /// reaches Bullet (and so contacts and queries) on one physics step in kRarePushInterval, not
  /// on the next; switched off, it is pushed on the next step or query. Meanwhile it passes
  /// through bodies held by joints (ragdolls), which a crowd far off would otherwise keep
  /// pushing and awake. Dynamic bodies ignore it.
  void setRarePush(bool on);
  bool rarePush() const { return rarePush_; }
  static constexpr int kRarePushInterval = 4;  // physics steps
  float drag() const { return drag_; }
  void setDrag(float perSecond);         // linear drag, >= 0
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float perSecond);  // >= 0
  math::Vec3 freezePosition() const { return freezePosition_; }
  void setFreezePosition(math::Vec3 flags);
  math::Vec3 freezeRotation() const { return freezeRotation_; }
  void setFreezeRotation(math::Vec3 flags);

  math::Vec3 velocity() const;            // metres per second
  void setVelocity(const math::Vec3& v);
  math::Vec3 angularVelocity() const;     // radians per second
  void setAngularVelocity(const math::Vec3& w);

  void addForce(const math::Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const math::Vec3& torque, ForceMode mode = ForceMode::Force);
  /// Pushes away from `centre` with `force * (1 - distance / radius)`; nothing outside the radius.
  /// The distance is to the body's position; upwardsModifier lowers the centre by that much (metres).
  void addExplosionForce(float force, const math::Vec3& centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  bool isSleeping() const;
  void wakeUp();
  /// True while the body is part of the physics world.
  bool inWorld() const { return world_ != nullptr; }
  /// The colliders that are compound children of this body, in child order.
  const std::vector<CollisionShape*>& shapes() const { return children_; }

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  friend class PhysicsWorld;
  friend class BodySet;
  friend class ContactTracker;
  friend class StaticBake;
  friend class CollisionShape;

  void applyMaterial();   // damping, factors, gravity, mass: the switches above
  math::Vec3 linearFactor() const { return math::Vec3(1.0f) - glm::clamp(freezePosition_, 0.0f, 1.0f); }
  math::Vec3 angularFactor() const { return math::Vec3(1.0f) - glm::clamp(freezeRotation_, 0.0f, 1.0f); }

  float mass_ = 1.0f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  math::Vec3 freezePosition_{0.0f};
  math::Vec3 freezeRotation_{0.0f};
  math::Vec3 velocity_{0.0f};         // kept while out of the world
  math::Vec3 angularVelocity_{0.0f};

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btRigidBody> rigidBody_;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btCollisionShape> placeholder_;  // when there are no colliders
  std::vector<CollisionShape*> owned_;     // every shape whose body is this (children and own triggers)
  std::vector<CollisionShape*> children_;  // compound children, by child index
  math::Vec3 bakedScale_{1.0f};
  math::Vec3 preStepVelocity_{0.0f};  // for contact relative velocity
  int trackIndex_ = -1;
  bool rarePush_ = false;
  int pushPhase_ = 0;  // which step of kRarePushInterval pushes it, so rare pushes spread evenly
  int depth_ = 0;  // hierarchy depth: parents are pulled before children
  int joints_ = 0;  // constraints in the world that hold it (a ragdoll's bones)
};

}  // namespace hw::physics
