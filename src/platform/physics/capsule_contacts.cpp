#include "platform/physics/capsule_contacts.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>
#include <limits>

namespace hw::physics {

namespace {

constexpr btScalar kParallel = 1e-9f;  // a segment's extent along an axis below which it runs along it

// The capsule's core segment, its ends in world space.
void coreOf(const btCollisionObjectWrapper& w, btVector3& p0, btVector3& p1) {
  const auto* capsule = static_cast<const btCapsuleShape*>(w.getCollisionShape());
  btVector3 half(0, 0, 0);
  half[capsule->getUpAxis()] = capsule->getHalfHeight();
  p0 = w.getWorldTransform() * half;
  p1 = w.getWorldTransform() * -half;
}

bool capsuleBox(const btCollisionObjectWrapper& capsuleW, const btCollisionObjectWrapper& boxW, btScalar reach,
                btVector3& normalOnB, btVector3& pointOnB, btScalar& depth) {
  // The box is its core rounded by its margin, as the general test has it: the capsule's radius
  // and the margin together are the reach around the core segment and the core box.
  const auto* shape = static_cast<const btBoxShape*>(boxW.getCollisionShape());
  const btScalar margin = shape->getMargin();
  const btScalar r = static_cast<const btCapsuleShape*>(capsuleW.getCollisionShape())->getRadius() + margin;
  const btVector3 half = shape->getHalfExtentsWithoutMargin();
  const btTransform& box = boxW.getWorldTransform();
  btVector3 w0, w1;
  coreOf(capsuleW, w0, w1);
  const btVector3 a = box.invXform(w0), b = box.invXform(w1);
  const SegmentBoxClosest c = segmentBoxClosest(a, b, half);
  btVector3 n, q;
  if (c.distance2 > SIMD_EPSILON) {
    const btScalar d = btSqrt(c.distance2);
    depth = d - r;
    if (depth > reach) return false;
    n = (c.onSegment - c.onBox) / d;
    q = c.onBox + n * margin;
  } else {
    // The core is in the box: out along the separating axis that needs the shortest push (the
    // box's faces, and square to the core and each edge direction).
    const btVector3 along = b - a;
    btScalar push = std::numeric_limits<btScalar>::max();
    for (int i = 0; i < 6; ++i) {
      btVector3 axis(0, 0, 0);
      if (i < 3) {
        axis[i] = 1;
      } else {
        btVector3 edge(0, 0, 0);
        edge[i - 3] = 1;
        axis = along.cross(edge);
        if (axis.length2() <= kParallel) continue;
        axis.normalize();
      }
      const btScalar reachOut = half.dot(axis.absolute());
      const btScalar lo = std::min(a.dot(axis), b.dot(axis)), hi = std::max(a.dot(axis), b.dot(axis));
      for (btScalar side : {btScalar(1), btScalar(-1)}) {
        const btScalar need = reachOut - (side > 0 ? lo : -hi);  // until the core is past the box
        if (need >= push) continue;
        push = need;
        n = axis * side;
      }
    }
    // The core's deepest point along the way out, and where it leaves the box.
    const btVector3 deepest = a.dot(n) <= b.dot(n) ? a : b;
    q = deepest + n * (push + margin);
    depth = -(push + r);
  }
  normalOnB = box.getBasis() * n;
  pointOnB = box * q;
  return true;
}

/// One manifold for the pair, its first body the capsule whichever way the dispatcher hands the
/// pair over; btManifoldResult turns the point round for the other order.
class CapsuleBoxContact : public btActivatingCollisionAlgorithm {
 public:
  CapsuleBoxContact(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                    const btCollisionObjectWrapper* body1, bool swapped)
      : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped) {
    const btCollisionObject* a = (swapped ? body1 : body0)->getCollisionObject();
    const btCollisionObject* b = (swapped ? body0 : body1)->getCollisionObject();
    if (m_dispatcher->needsCollision(a, b)) manifold_ = m_dispatcher->getNewManifold(a, b);
  }
  ~CapsuleBoxContact() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }
  CapsuleBoxContact(const CapsuleBoxContact&) = delete;
  CapsuleBoxContact& operator=(const CapsuleBoxContact&) = delete;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo&, btManifoldResult* out) override {
    if (!manifold_) return;
    out->setPersistentManifold(manifold_);
    btVector3 normal, point;
    btScalar depth = 0;
    const btScalar reach = manifold_->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
    if (capsuleBox(*(swapped_ ? body1 : body0), *(swapped_ ? body0 : body1), reach, normal, point, depth))
      out->addContactPoint(normal, point, depth);
    out->refreshContactPoints();
  }
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_ = nullptr;
  bool swapped_;
};

}  // namespace

SegmentBoxClosest segmentBoxClosest(const btVector3& a, const btVector3& b, const btVector3& half) {
  // The squared distance from the box along the segment is convex and quadratic between the
  // points where the segment crosses a face's plane: minimise each piece and keep the least.
  const btVector3 d = b - a;
  btScalar cuts[8];
  int n = 0;
  cuts[n++] = 0;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(d[i]) <= kParallel) continue;
    for (btScalar bound : {-half[i], half[i]}) {
      const btScalar t = (bound - a[i]) / d[i];
      if (!(t > 0 && t < 1)) continue;
      int at = n++;  // kept in order: at most eight
      for (; at > 0 && cuts[at - 1] > t; --at) cuts[at] = cuts[at - 1];
      cuts[at] = t;
    }
  }
  cuts[n++] = 1;
  SegmentBoxClosest best{a, a, std::numeric_limits<btScalar>::max()};
  for (int k = 0; k + 1 < n; ++k) {
    const btScalar t0 = cuts[k], t1 = cuts[k + 1];
    if (t1 < t0) continue;
    const btVector3 mid = a + d * ((t0 + t1) * btScalar(0.5));
    btScalar num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      btScalar bound;
      if (mid[i] > half[i])
        bound = half[i];
      else if (mid[i] < -half[i])
        bound = -half[i];
      else
        continue;
      num += (a[i] - bound) * d[i];
      den += d[i] * d[i];
    }
    const btScalar t = den > 0 ? btClamped(-num / den, t0, t1) : (t0 + t1) * btScalar(0.5);
    const btVector3 p = a + d * t;
    btVector3 q = p;
    q.setMax(-half);
    q.setMin(half);
    const btScalar f = (p - q).length2();
    if (f < best.distance2) best = {p, q, f};
  }
  return best;
}

btCollisionAlgorithm* CapsuleContacts::CreateCapsuleBox::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxContact));
  return new (mem) CapsuleBoxContact(ci, body0, body1, m_swapped);
}

void CapsuleContacts::registerWith(btCollisionDispatcher& dispatcher) {
  boxCapsule_.m_swapped = true;
  dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox_);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule_);
}

}  // namespace hw::physics
