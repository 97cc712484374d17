/*
 * Enabling enters the joint into the physics world; disabling, destroying or destructing it
 * withdraws it, but only while world_ is set, so repeated exits do nothing.
 */
#include "platform/physics/joint.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/scene_runtime.h"

#include <btBulletDynamicsCommon.h>

namespace hw::physics {

Joint::Joint() = default;

Joint::~Joint() {
  if (world_) world_->removeJoint(*this);
}

void Joint::onEnabled() {
  if (PhysicsWorld* w = runtime().service<PhysicsWorld>()) w->addJoint(*this);
}

void Joint::onDisabled() {
  if (world_) world_->removeJoint(*this);
}

void Joint::onDestroyed() {
  if (world_) world_->removeJoint(*this);
}

}  // namespace hw::physics
