#pragma once
// Contact generation for a capsule against a box, worked out directly instead of by Bullet's
// general convex test. Ragdoll bones and walkers are capsules, the ground and the cars are
// boxes; the general test iterates towards the closest points of every such pair every step and
// was the largest single cost of a street with ragdolls in it. The answer is the same contact
// (closest points of the capsule's core and the box's core, less the radius and the box's margin,
// or the shortest way out when the core is inside), one a step as the general test gives, and
// the persistent manifold keeps and refreshes them as before.

#include <btBulletDynamicsCommon.h>

namespace hw::physics {

/// Closest points of a segment [a, b] and the box of half extents `half` about the origin, all in
/// the box's frame: the point on the segment, the point of the box, and the squared distance
/// (0 when the segment enters the box).
struct SegmentBoxClosest {
  btVector3 onSegment;
  btVector3 onBox;
  btScalar distance2;
};
SegmentBoxClosest segmentBoxClosest(const btVector3& a, const btVector3& b, const btVector3& half);

/// The dispatcher's algorithm for capsule-box pairs (either order).
class CapsuleContacts {
 public:
  /// Registers it with the dispatcher for both orders; this object must outlive the dispatcher.
  void registerWith(btCollisionDispatcher& dispatcher);

  struct CreateCapsuleBox : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
  };

 private:
  CreateCapsuleBox capsuleBox_, boxCapsule_;
};

}  // namespace hw::physics
