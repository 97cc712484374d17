#include "platform/physics/bullet_world.h"

namespace hw::physics {

namespace {
constexpr int kSolverIterations = 6;
constexpr float kBroadphasePrediction = 0.5f;
}  // namespace

BulletWorld::BulletWorld() {
  capsuleContacts.registerWith(dispatcher);
  // Six solver passes, as game engines commonly use: stacks of a few boxes stay up, and a step
  // of hundreds of bodies stays well inside its frame budget.
  world.getSolverInfo().m_numIterations = kSolverIterations;
  // Static colliders (thousands in a city) sleep; their bounds are updated when code moves them.
  world.setForceUpdateAllAabbs(false);
  // A moving collider's leaf in the broadphase tree reaches this share of its half size ahead
  // along its move, so a walker or car refits its leaf (and looks for new pairs) every few steps
  // instead of every step or two.
  broadphase.m_prediction = kBroadphasePrediction;
  // Islands are built from manifolds with contact points only. A moving kinematic body (a
  // walker) wakes every dynamic body it shares a manifold with, and a manifold lives as long as
  // the two bounds overlap: a crowd walking past a ragdoll lying still would keep it awake for
  // good without ever touching it.
  world.getDispatchInfo().m_deterministicOverlappingPairs = true;
}

void SteppedWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  object->setUserIndex3(kBoundsUnpadded);
}

void SteppedWorld::addRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::addRigidBody(body);
  body->setUserIndex3(kBoundsUnpadded);
}

void SteppedWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  body->setUserIndex3(kBoundsUnpadded);
}

bool SteppedWorld::markUpdated(btCollisionObject& object) {
  auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
  if (!proxy || proxy->stage < 0 || proxy->stage >= btDbvtBroadphase::STAGECOUNT) return false;
  ++tree_.m_updates_call;
  // Out of its stage's list, onto the front of the current one.
  btDbvtProxy*& from = tree_.m_stageRoots[proxy->stage];
  if (proxy->links[0])
    proxy->links[0]->links[1] = proxy->links[1];
  else
    from = proxy->links[1];
  if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
  btDbvtProxy*& to = tree_.m_stageRoots[tree_.m_stageCurrent];
  proxy->links[0] = nullptr;
  proxy->links[1] = to;
  if (to) to->links[0] = proxy;
  to = proxy;
  proxy->stage = tree_.m_stageCurrent;
  return true;
}

void SteppedWorld::updateAabbs() {
  btCollisionObjectArray& objects = getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
    if (o->isKinematicObject() && o->getUserIndex3() != kBoundsUnpadded && markUpdated(*o)) continue;
    updateSingleAabb(o);
    o->setUserIndex3(-1);
  }
}

}  // namespace hw::physics
