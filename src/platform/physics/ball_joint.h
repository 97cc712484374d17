#pragma once
// A ball-and-socket joint: the anchor points of both bodies stay together, any rotation is free.

#include "platform/physics/joint.h"

namespace hw::physics {

class BallJoint : public Joint {
 public:
  static constexpr std::string_view kTypeName = "BallJoint";
  static void describe(scene::ClassBuilder<BallJoint>& c) { describeBase(c); }

 protected:
  std::unique_ptr<btTypedConstraint> buildConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                     const btTransform& frameB) const override;
};

}  // namespace hw::physics
