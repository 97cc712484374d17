#pragma once
// The Bullet objects of one physics world and the conventions its parts share: what a collision
// object's user pointer points at, and the broadphase groups colliders join.

#include "platform/physics/capsule_contacts.h"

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
// Dynamic bodies held by joints (ragdolls): every mask has the bit but a far walker's.
constexpr int kJointedGroup = 64;

// Stand-in length for a ray of infinite reach: far beyond any city, short enough for floats.
constexpr float kFarRay = 1.0e5f;

/// Queries see solid colliders only: not triggers, not bodies without colliders (group 0).
inline bool solidProxy(const btBroadphaseProxy* proxy) {
  int g = proxy->m_collisionFilterGroup;
  return g != 0 && (g & kSensorGroup) == 0;
}

/// The dynamics world, stepping only the bounds the step can have changed. Kinematic objects move
/// only when code writes their transform, and the body set updates their bounds right then
/// (queries between that write and the step must see them); Bullet would compute the same bounds
/// again in the step. Of that second update only its side effect on the broadphase is kept: the
/// proxy is marked as updated in this step, which keeps it in the tree of moving proxies, as it
/// was, so pairs are found in the same order and a run plays out frame for frame as before.
/// (Bounds of an object that just joined are updated for real: joining leaves them unpadded.)
class SteppedWorld : public btDiscreteDynamicsWorld {
 public:
  SteppedWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
               btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), tree_(*broadphase) {}
  void updateAabbs() override;
  void addCollisionObject(btCollisionObject* object, int group, int mask) override;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;

 private:
  // In an object's user index 3: its proxy has the bounds Bullet gives on joining, without the
  // contact threshold the step adds, so its first step must update them for real.
  static constexpr int kBoundsUnpadded = 1;

  /// What btDbvtBroadphase::setAabb does with bounds its proxy already holds; false when the
  /// proxy is not in the moving tree, where only a real update is right.
  bool markUpdated(btCollisionObject& object);

  btDbvtBroadphase& tree_;
};

struct BulletWorld {
  BulletWorld();

  CapsuleContacts capsuleContacts;  // first: the dispatcher keeps pointers to it
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace hw::physics
