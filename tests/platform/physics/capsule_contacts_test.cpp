// The direct capsule-box contacts against Bullet's general convex test: the same contact for the
// same pair, in either order, touching, apart and overlapping.

#include "platform/physics/capsule_contacts.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace hw::physics {
namespace {

// A collision world with two objects, stepped through its narrow phase only.
struct PairWorld {
  // Registration runs in the constructor body, when the members declared below already exist.
  // Without it the dispatcher keeps Bullet's own algorithm for the pair, which serves as the
  // reference.
  explicit PairWorld(bool direct) {
    if (direct) contacts.registerWith(dispatcher);
  }
  // The deepest contact of the pair's manifold, as seen from `a` (normal from b towards a).
  bool contact(btCollisionObject& a, btCollisionObject& b, btVector3& normal, btVector3& onB, btScalar& depth) {
    // The outputs are written only if a contact is found, so on false they keep the caller's
    // values.
    world.addCollisionObject(&a);
    world.addCollisionObject(&b);
    world.performDiscreteCollisionDetection();
    bool found = false;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
      const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
      for (int k = 0; k < mf->getNumContacts(); ++k) {
        const btManifoldPoint& p = mf->getContactPoint(k);
        // Distance is negative in overlap, so the smallest is the deepest: -0.03 replaces -0.01.
        // The first point is taken whatever `depth` held.
        if (found && p.getDistance() >= depth) continue;
        // Bullet may store the pair in either order. With `a` as body 1 the normal points from a
        // to b, so it is negated, and the point on b is the manifold's A side.
        const bool flip = mf->getBody0() != &a;
        normal = flip ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
        onB = flip ? p.getPositionWorldOnA() : p.getPositionWorldOnB();
        depth = p.getDistance();
        found = true;
      }
    }
    // Removal also drops the pair and its manifold, so the next call starts with no cached points
    // and the caller may let both objects go.
    world.removeCollisionObject(&a);
    world.removeCollisionObject(&b);
    return found;
  }

  // Members are destroyed in reverse order, so this outlives the dispatcher it may be registered
  // with, and `world` goes before the parts it points to.
  CapsuleContacts contacts;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
};

btTransform randomPose(std::mt19937& rng, float spread) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // The offset keeps w at 0.5 or more, so the quaternion never has zero length when normalized.
  btQuaternion q(u(rng), u(rng), u(rng), u(rng) + 1.5f);
  q.normalize();
  return btTransform(q, btVector3(u(rng), u(rng), u(rng)) * spread);
}

TEST(SegmentBoxClosest, FindsTheLeastDistanceAlongTheSegment) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  const btVector3 half(0.5f, 1.0f, 2.0f);
  for (int i = 0; i < 2000; ++i) {
    const btVector3 a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
    const SegmentBoxClosest c = segmentBoxClosest(a, b, half);
    float least = 1e9f;
    // The segment is at most about 10.4 long, so samples lie within 0.0026 of each other and one
    // falls within 0.0013 of the true closest point, inside the 2e-3 tolerance.
    for (int k = 0; k <= 4000; ++k) {
      const btVector3 p = a.lerp(b, static_cast<float>(k) / 4000.0f);
      btVector3 q = p;
      // Clamping to the box gives its nearest point; a sample inside stays put and yields zero.
      q.setMax(-half);
      q.setMin(half);
      least = std::min(least, (p - q).length2());
    }
    SCOPED_TRACE(i);
    EXPECT_NEAR(btSqrt(c.distance2), btSqrt(least), 2e-3f);
    // Sampling can only overestimate the minimum, so the result may exceed it by rounding alone.
    EXPECT_LE(c.distance2, least + 1e-5f);
    EXPECT_NEAR((c.onSegment - c.onBox).length2(), c.distance2, 1e-4f);
  }
}

TEST(CapsuleContacts, GiveTheContactTheGeneralConvexTestGives) {
  struct Case {
    const char* name;
    std::unique_ptr<btCollisionShape> a, b;
    float spread;
  };
  std::vector<Case> cases;
  cases.push_back({"capsule on box", std::make_unique<btCapsuleShape>(0.1f, 0.4f),
                   std::make_unique<btBoxShape>(btVector3(1.0f, 0.25f, 0.6f)), 0.8f});
  cases.push_back({"box under capsule along x", std::make_unique<btBoxShape>(btVector3(0.3f, 0.3f, 0.3f)),
                   std::make_unique<btCapsuleShapeX>(0.2f, 0.6f), 0.6f});
  cases.push_back({"capsule along z on a flat box", std::make_unique<btCapsuleShapeZ>(0.16f, 0.4f),
                   std::make_unique<btBoxShape>(btVector3(2.0f, 0.5f, 2.0f)), 0.9f});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(11);
    // Both worlds see the same two objects in turn, which works because `contact` takes them out
    // again.
    PairWorld general(false), direct(true);
    int touching = 0, deep = 0;
    for (int i = 0; i < 400; ++i) {
      btCollisionObject a, b;
      a.setCollisionShape(c.a.get());
      b.setCollisionShape(c.b.get());
      a.setWorldTransform(randomPose(rng, c.spread));
      b.setWorldTransform(randomPose(rng, 0.1f));
      btVector3 gn(0, 0, 0), gp(0, 0, 0), dn(0, 0, 0), dp(0, 0, 0);
      btScalar gd = 0, dd = 0;
      const bool g = general.contact(a, b, gn, gp, gd);
      const bool d = direct.contact(a, b, dn, dp, dd);
      SCOPED_TRACE(i);
      if (!g) {
        EXPECT_TRUE(!d || dd > -1e-3f) << dd;  // at most a graze the general test leaves out
        continue;
      }
      ASSERT_TRUE(d) << "general depth " << gd;
      ++touching;
      if (gd > -0.02f) {  // touching or a little in: the same closest points
        EXPECT_NEAR(dd, gd, 2e-3f);
        EXPECT_GT(dn.dot(gn), 0.99f) << "normals " << dn.x() << "," << dn.y() << "," << dn.z();
        EXPECT_LT((dp - gp).length(), 0.02f);
      } else {  // deeply in: the same shortest way out
        ++deep;
        // The contact position is not compared here, and the normal may differ by about 18 degrees
        // instead of 8.
        EXPECT_NEAR(dd, gd, 5e-3f);
        EXPECT_GT(dn.dot(gn), 0.95f);
      }
    }
    // Guards against poses that rarely meet, which would let the loop pass with little compared.
    EXPECT_GT(touching, 40);
    EXPECT_GT(deep, 10);
  }
}

}  // namespace
}  // namespace hw::physics
