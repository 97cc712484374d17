/*
 * Builds a point-to-point constraint from the two frames' origins, ignoring their rotations; with
 * no second body, Bullet pins the anchor where it now is.
 */
#include "platform/physics/ball_joint.h"

#include <btBulletDynamicsCommon.h>

namespace hw::physics {

std::unique_ptr<btTypedConstraint> BallJoint::buildConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                              const btTransform& frameB) const {
  if (!b) return std::make_unique<btPoint2PointConstraint>(a, frameA.getOrigin());
  return std::make_unique<btPoint2PointConstraint>(a, *b, frameA.getOrigin(), frameB.getOrigin());
}

}  // namespace hw::physics
