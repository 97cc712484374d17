/*
 * Joins a collider to the physics world and takes it out as its component's state changes, with
 * world_ telling whether there is anything to leave.
 */
#include "platform/physics/collision_shape.h"

#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_runtime.h"

#include <btBulletDynamicsCommon.h>

namespace hw::physics {

CollisionShape::CollisionShape() = default;

CollisionShape::~CollisionShape() {
  if (world_) world_->removeShape(*this);
}

void CollisionShape::setFriction(float staticValue, float dynamicValue) {
  staticFriction = staticValue;
  dynamicFriction = dynamicValue;
  if (standalone_) standalone_->setFriction(dynamicValue);
  // A compound body has one friction value, taken from its first shape.
  if (body_ && body_->rigidBody_ && !body_->shapes().empty() && body_->shapes().front() == this)
    body_->rigidBody_->setFriction(dynamicValue);
}

void CollisionShape::refresh() {
  if (!world_) return;
  // Held locally because world_ is null once the shape is out.
  PhysicsWorld* w = world_;
  w->removeShape(*this);
  w->addShape(*this);
}

void CollisionShape::onEnabled() {
  if (PhysicsWorld* w = runtime().service<PhysicsWorld>()) w->addShape(*this);
}

void CollisionShape::onDisabled() {
  if (world_) world_->removeShape(*this);
}

void CollisionShape::onDestroyed() {
  if (world_) world_->removeShape(*this);
  // Asks the runtime, since a shape disabled earlier no longer has world_.
  if (PhysicsWorld* w = runtime().service<PhysicsWorld>()) w->forgetShape(*this);
}

}  // namespace hw::physics
