#pragma once
// A hinge: the anchors stay together and the bodies turn about one axis only, within limits.

#include "platform/physics/joint.h"

namespace hw::physics {

class HingeJoint : public Joint {
 public:
  static constexpr std::string_view kTypeName = "HingeJoint";
  static void describe(scene::ClassBuilder<HingeJoint>& c) {
    describeBase(c);
    c.field("axis", &HingeJoint::axis).field("lowLimit", &HingeJoint::lowLimit).field("highLimit", &HingeJoint::highLimit);
  }

  math::Vec3 axis{1.0f, 0.0f, 0.0f};  // local to this object
  float lowLimit = 0.0f;   // degrees; limits apply when highLimit > lowLimit
  float highLimit = 0.0f;  // degrees

 protected:
  std::unique_ptr<btTypedConstraint> buildConstraint(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                                     const btTransform& frameB) const override;
  math::Vec3 jointAxis() const override { return axis; }
};

}  // namespace hw::physics
