#include "platform/physics/hinge_joint.h"

#include <btBulletDynamicsCommon.h>

namespace hw::physics {

std::unique_ptr<btTypedConstraint> HingeJoint::buildConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                               const btTransform& frameB) const {
  // Bullet turns a hinge about the Z axis of its frames; the world built them with Z on `axis`.
  std::unique_ptr<btHingeConstraint> hinge;
  if (b)
    hinge = std::make_unique<btHingeConstraint>(a, *b, frameA, frameB);
  else
    hinge = std::make_unique<btHingeConstraint>(a, frameA);
  if (highLimit > lowLimit) hinge->setLimit(glm::radians(lowLimit), glm::radians(highLimit));
  return hinge;
}

}  // namespace hw::physics
