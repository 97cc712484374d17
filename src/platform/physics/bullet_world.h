#pragma once
// The Bullet objects of one physics world and the conventions its parts share: what a collision
// object's user pointer points at, and the broadphase groups colliders join.

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace hw::physics {

// What a Bullet collision object's user index says its user pointer points at.
constexpr int kShapeTag = 1;  // a CollisionShape with its own collision object
constexpr int kBodyTag = 2;   // a PhysicsBody's rigid body
constexpr int kBakeTag = 3;   // the baked static geometry (never in the dynamics world)

constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kSensorGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kAllGroups = btBroadphaseProxy::AllFilter;

// Stand-in length for a ray of infinite reach: far beyond any city, short enough for floats.
constexpr float kFarRay = 1.0e5f;

/// Queries see solid colliders only: not triggers, not bodies without colliders (group 0).
inline bool solidProxy(const btBroadphaseProxy* proxy) {
  int g = proxy->m_collisionFilterGroup;
  return g != 0 && (g & kSensorGroup) == 0;
}

struct BulletWorld {
  BulletWorld();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace hw::physics
