/*
 * Runs the physics world by passing membership, settings and casts to helpers built around one
 * Bullet world, and fixes the order in which they work. The add calls and each step record the
 * scene runtime, whose transform-write count drives syncing. A step pushes transforms, simulates,
 * pulls bodies back and then collects contacts. Casts push transforms first too, unless auto sync
 * is off, so they see what code has just written.
 */
#include "platform/physics/physics_world.h"

#include "platform/physics/body_set.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/contact_tracker.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/world_queries.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"

namespace hw::physics {

// Members are built in declaration order, so each helper is handed objects that already exist.
// Destruction runs in reverse, which keeps the Bullet world alive until the helpers are gone.
PhysicsWorld::PhysicsWorld()
    : bullet_(std::make_unique<BulletWorld>()),
      bodies_(std::make_unique<BodySet>(*this, *bullet_)),
      contacts_(std::make_unique<ContactTracker>(bullet_->dispatcher)),
      queries_(std::make_unique<WorldQueries>(*bullet_, *bodies_)) {
  bullet_->world.setGravity(toBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
  // Normally every component has left already (objects die before services); make sure none
  // keeps a pointer into a world that is going away, and the other side of a contact hears of it.
  bodies_->removeJointsAndBodies();
  for (CollisionShape* s : bodies_->standaloneShapes()) removeShape(*s);
}

uint64_t PhysicsWorld::transformWrites() const {
  return runtime_ ? runtime_->transformWrites() : 0;
}

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return bullet_->world; }
size_t PhysicsWorld::bodyCount() const { return bodies_->bodies().size(); }
size_t PhysicsWorld::trackedCount() const { return bodies_->trackedCount(); }

void PhysicsWorld::addShape(CollisionShape& s) {
  noteRuntime(s.runtime());
  bodies_->addShape(s);
}

void PhysicsWorld::removeShape(CollisionShape& s) {
  // A shape whose world is not this one is ignored, contacts included.
  if (s.world_ != this) return;
  // Its pairs leave the tracker before the shape leaves the body set, and are delivered only
  // afterwards, so the exit hooks run once the removal is done.
  std::vector<ContactPair> gone = contacts_->takePairsOf(s);
  bodies_->removeShape(s);
  // The other side hears of it now, while this shape still exists.
  contacts_->deliverExits(gone);
}

void PhysicsWorld::forgetShape(CollisionShape& s) { bodies_->forgetShape(s); }

void PhysicsWorld::addBody(PhysicsBody& b) {
  noteRuntime(b.runtime());
  bodies_->addBody(b);
}

void PhysicsWorld::removeBody(PhysicsBody& b) { bodies_->removeBody(b); }
void PhysicsWorld::bodySettingsChanged(PhysicsBody& b) { bodies_->bodySettingsChanged(b); }
void PhysicsWorld::rarePushChanged(PhysicsBody& b) { bodies_->rarePushChanged(b); }

void PhysicsWorld::addJoint(Joint& j) {
  noteRuntime(j.runtime());
  bodies_->addJoint(j);
}

void PhysicsWorld::removeJoint(Joint& j) { bodies_->removeJoint(j); }

void PhysicsWorld::setGravity(math::Vec3 g) {
  // Gravity is kept in three places, this copy for the getter, Bullet's world and the body set,
  // and they must change together.
  gravity_ = g;
  bullet_->world.setGravity(toBt(g));
  bodies_->setGravity(g);
}

void PhysicsWorld::ignoreCollision(CollisionShape& a, CollisionShape& b, bool ignore) { bodies_->ignoreCollision(a, b, ignore); }

void PhysicsWorld::syncTransforms() const {
  if (runtime_) bodies_->sync(transformWrites(), *runtime_);  // nothing is tracked before a runtime is known
}

void PhysicsWorld::setStaticBake(bool on) { queries_->setBakeEnabled(on); }
bool PhysicsWorld::staticBake() const { return queries_->bakeEnabled(); }
size_t PhysicsWorld::bakedColliderCount() const { return queries_->bakedColliderCount(); }

HitRecord PhysicsWorld::rayCast(math::Vec3 origin, math::Vec3 direction, float maxDistance) const {
  if (autoSync_) syncTransforms();
  return queries_->rayCast(origin, direction, maxDistance);
}

std::vector<HitRecord> PhysicsWorld::rayCastAll(math::Vec3 origin, math::Vec3 direction, float maxDistance) const {
  if (autoSync_) syncTransforms();
  return queries_->rayCastAll(origin, direction, maxDistance);
}

// The offset serves as direction and its length as the limit: from (1, 0, 0) to (1, 0, 5) casts
// along (0, 0, 5) for at most 5 metres. Equal points give a zero direction, which hits nothing.
HitRecord PhysicsWorld::lineCast(math::Vec3 from, math::Vec3 to) const { return rayCast(from, to - from, glm::length(to - from)); }

HitRecord PhysicsWorld::sphereCast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance) const {
  // The negated test sends a NaN radius, as well as zero or a negative one, to the plain ray. It
  // comes before the sync because rayCast does its own.
  if (!(radius > 0.0f)) return rayCast(origin, direction, maxDistance);
  if (autoSync_) syncTransforms();
  return queries_->sphereCast(origin, radius, direction, maxDistance);
}

HitRecord PhysicsWorld::rayCastPast(math::Vec3 origin, math::Vec3 direction, float maxDistance,
                                    const CastPast& past) const {
  if (autoSync_) syncTransforms();
  return queries_->rayCastPast(origin, direction, maxDistance, past);
}

HitRecord PhysicsWorld::sphereCastPast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance,
                                       const CastPast& past) const {
  if (!(radius > 0.0f)) return rayCastPast(origin, direction, maxDistance, past);
  if (autoSync_) syncTransforms();
  return queries_->sphereCastPast(origin, radius, direction, maxDistance, past);
}

std::vector<CollisionShape*> PhysicsWorld::overlapSphere(math::Vec3 centre, float radius) const {
  if (autoSync_) syncTransforms();
  return queries_->overlapSphere(centre, radius);
}

void PhysicsWorld::installed(scene::SceneRuntime& runtime) {
  noteRuntime(runtime);
  // Bodies first, so colliders find their body as they join.
  for (PhysicsBody* b : runtime.findComponents<PhysicsBody>())
    if (b->isActiveAndEnabled()) addBody(*b);
  for (CollisionShape* s : runtime.findComponents<CollisionShape>())
    if (s->isActiveAndEnabled()) addShape(*s);
  // Joints go last, after the bodies and colliders; physicsStep builds the pending ones before it
  // simulates.
  for (Joint* j : runtime.findComponents<Joint>())
    if (j->isActiveAndEnabled()) addJoint(*j);
}

void PhysicsWorld::physicsStep(scene::SceneRuntime& runtime, float step) {
  noteRuntime(runtime);
  syncTransforms();  // always: the step must start from what code wrote
  // Compared before the stored revision is updated, so the tree settles only after a full step
  // without static changes: 7 then 8 skips it, and 8 again on the next step settles it.
  if (bodies_->staticRevision() == staticsAtLastStep_) bodies_->settleStaticTree();
  staticsAtLastStep_ = bodies_->staticRevision();
  queries_->noteStep();
  bodies_->buildPendingJoints();
  // Taken here because the simulation overwrites the velocities.
  bodies_->notePreStepVelocities();
  // Zero substeps makes Bullet advance once by `step` itself instead of cutting the time into its
  // own fixed substeps.
  bullet_->world.stepSimulation(step, 0);
  bodies_->noteStep();
  bodies_->pullBodies();
  // Collected after the pull, so contact hooks find the objects where this step left them.
  contacts_->collect();
}

}  // namespace hw::physics
