#include "platform/physics/joint.h"

#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

namespace hw::physics {

Joint::Joint() = default;

Joint::~Joint() {
  if (world_) world_->removeJoint(*this);
}

void Joint::onEnabled() {
  if (PhysicsWorld* w = PhysicsWorld::of(runtime())) w->addJoint(*this);
}

void Joint::onDisabled() {
  if (world_) world_->removeJoint(*this);
}

void Joint::onDestroyed() {
  if (world_) world_->removeJoint(*this);
}

}  // namespace hw::physics
