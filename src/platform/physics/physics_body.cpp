/*
 * Keeps a body's settings in its own fields and mirrors them into a Bullet rigid body while it
 * belongs to a world. Most setters store the value and, if world_ is set, call applyMaterial,
 * which rewrites the derived Bullet state in one go. Velocities set outside the world wait in
 * fields, whereas forces given then are dropped. Disabling, destroying and destructing all remove
 * the body, guarded by world_.
 */
#include "platform/physics/physics_body.h"

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_runtime.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace hw::physics {

namespace {

// Drag is converted for the fixed step the runtime uses (seconds).
constexpr float kDampingStep = 0.02f;

// Bullet damps by a fraction per second; our drag divides velocity by (1 + drag * dt) each step.
float bulletDamping(float drag, float step) {
  if (drag <= 0.0f) return 0.0f;
  // Bullet multiplies velocity by (1 - damping)^dt, so the kept fraction is the per-step factor
  // raised to 1 / dt. Drag 1 at 0.02 s gives 1.02^-50, about 0.37, hence damping of about 0.63.
  float keep = std::pow(1.0f + drag * step, -1.0f / step);
  return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

}  // namespace

PhysicsBody::PhysicsBody() = default;

PhysicsBody::~PhysicsBody() {
  if (world_) world_->removeBody(*this);
}

void PhysicsBody::onEnabled() {
  if (PhysicsWorld* w = runtime().service<PhysicsWorld>()) w->addBody(*this);
}

void PhysicsBody::onDisabled() {
  if (world_) world_->removeBody(*this);
}

void PhysicsBody::onDestroyed() {
  if (world_) world_->removeBody(*this);
}

void PhysicsBody::setMass(float kilograms) {
  // Bullet treats zero mass as immovable, so a dynamic body has to keep a positive one.
  mass_ = std::max(kilograms, 1e-4f);
  if (world_) {
    applyMaterial();
    rigidBody_->activate(true);
  }
}

void PhysicsBody::setUseGravity(bool on) {
  useGravity_ = on;
  if (world_) {
    applyMaterial();
    rigidBody_->activate(true);
  }
}

void PhysicsBody::setKinematic(bool on) {
  if (on == kinematic_) return;
  kinematic_ = on;
  if (world_) world_->bodySettingsChanged(*this);  // its broadphase group changes too
}

void PhysicsBody::setDrag(float perSecond) {
  drag_ = std::max(perSecond, 0.0f);
  if (world_) applyMaterial();
}

void PhysicsBody::setAngularDrag(float perSecond) {
  angularDrag_ = std::max(perSecond, 0.0f);
  if (world_) applyMaterial();
}

void PhysicsBody::setFreezePosition(math::Vec3 flags) {
  freezePosition_ = flags;
  if (world_) {
    applyMaterial();
    // The factor only limits later changes, so motion already under way on a frozen axis is
    // removed here. Freezing Y turns (2, -3, 0) into (2, 0, 0).
    rigidBody_->setLinearVelocity(rigidBody_->getLinearVelocity() * toBt(linearFactor()));
  }
}

void PhysicsBody::setFreezeRotation(math::Vec3 flags) {
  freezeRotation_ = flags;
  if (world_) {
    applyMaterial();
    rigidBody_->setAngularVelocity(rigidBody_->getAngularVelocity() * toBt(angularFactor()));
  }
}

math::Vec3 PhysicsBody::velocity() const { return world_ ? fromBt(rigidBody_->getLinearVelocity()) : velocity_; }

void PhysicsBody::setVelocity(const math::Vec3& v) {
  if (!world_) {
    velocity_ = v;
    return;
  }
  if (kinematic_) return;  // a kinematic body moves with its object
  rigidBody_->setLinearVelocity(toBt(v * linearFactor()));
  rigidBody_->activate(true);
}

math::Vec3 PhysicsBody::angularVelocity() const {
  return world_ ? fromBt(rigidBody_->getAngularVelocity()) : angularVelocity_;
}

void PhysicsBody::setAngularVelocity(const math::Vec3& w) {
  if (!world_) {
    angularVelocity_ = w;
    return;
  }
  if (kinematic_) return;
  rigidBody_->setAngularVelocity(toBt(w * angularFactor()));
  rigidBody_->activate(true);
}

void PhysicsBody::addForce(const math::Vec3& force, ForceMode mode) {
  // A NaN or infinity in one component makes the sum non-finite, so a single test covers all
  // three.
  if (!world_ || kinematic_ || !std::isfinite(force.x + force.y + force.z)) return;
  btRigidBody& rb = *rigidBody_;
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(toBt(force)); break;
    // Bullet divides by mass, so multiplying first cancels it: 3 m/s² on 2 kg is applied as 6 N.
    case ForceMode::Acceleration: rb.applyCentralForce(toBt(force * mass_)); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(toBt(force)); break;
    case ForceMode::VelocityChange: rb.applyCentralImpulse(toBt(force * mass_)); break;
  }
  rb.activate(true);
}

void PhysicsBody::addTorque(const math::Vec3& torque, ForceMode mode) {
  if (!world_ || kinematic_ || !std::isfinite(torque.x + torque.y + torque.z)) return;
  btRigidBody& rb = *rigidBody_;
  btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Mass-free modes: turn the wanted angular change into torque through the inertia tensor.
      btMatrix3x3 inertia = rb.getInvInertiaTensorWorld();
      // A singular tensor cannot be inverted, so the change goes straight into the velocity, still
      // limited by the frozen axes.
      if (inertia.determinant() == 0) {
        rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor());
        break;
      }
      btVector3 scaled = inertia.inverse() * t;
      if (mode == ForceMode::Acceleration)
        rb.applyTorque(scaled);
      else
        rb.applyTorqueImpulse(scaled);
      break;
    }
  }
  rb.activate(true);
}

void PhysicsBody::addExplosionForce(float force, const math::Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
  if (!world_ || !(radius > 0.0f)) return;
  // Only the direction uses the lowered centre; the falloff below uses the real one. Force 100 and
  // radius 10 at distance 4 give 60.
  math::Vec3 from = centre - math::Vec3(0.0f, upwardsModifier, 0.0f);
  math::Vec3 position = object().position();
  float distance = glm::length(position - centre);
  if (distance > radius) return;
  math::Vec3 direction = math::normalizedOrZero(position - from);
  if (direction == math::Vec3(0.0f)) direction = math::kUp;
  addForce(direction * (force * (1.0f - distance / radius)), mode);
}

void PhysicsBody::applyMaterial() {
  if (!rigidBody_) return;
  btRigidBody& rb = *rigidBody_;
  rb.setLinearFactor(toBt(linearFactor()));
  rb.setAngularFactor(toBt(angularFactor()));
  rb.setDamping(bulletDamping(drag_, kDampingStep), bulletDamping(angularDrag_, kDampingStep));
  // Stops Bullet from overwriting this body's gravity with the world's when it is added; it is set
  // per body at the end.
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (kinematic_) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    // Setting zero mass makes Bullet flag the body as static, so the flags have to be corrected
    // after setMassProps.
    rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setActivationState(DISABLE_DEACTIVATION);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (!children_.empty())
      rb.getCollisionShape()->calculateLocalInertia(mass_, inertia);
    else
      inertia = btVector3(mass_ / 6.0f, mass_ / 6.0f, mass_ / 6.0f);  // a unit cube: turns, but touches nothing
    rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    rb.setMassProps(mass_, inertia);
    // Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION, so the state is
    // forced; otherwise a body that was kinematic could never sleep again.
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
  }
  rb.updateInertiaTensor();
  // Before the body has a world, a default gravity stands in.
  math::Vec3 g = world_ ? world_->gravity() : math::Vec3(0.0f, -9.81f, 0.0f);
  rb.setGravity(toBt(useGravity_ && !kinematic_ ? g : math::Vec3(0.0f)));
}

void PhysicsBody::setRarePush(bool on) {
  if (on == rarePush_) return;
  rarePush_ = on;
  if (world_) world_->rarePushChanged(*this);
}

bool PhysicsBody::isSleeping() const { return rigidBody_ && world_ && rigidBody_->getActivationState() == ISLAND_SLEEPING; }

void PhysicsBody::wakeUp() {
  if (world_) rigidBody_->activate(true);
}

}  // namespace hw::physics
