#pragma once
// The physics service: one Bullet dynamics world per scene runtime. Components add themselves
// when they become enabled and active and leave when disabled or destroyed. Each fixed step it
// pushes transforms written by code, steps Bullet, pulls dynamic bodies back into their objects
// and diffs contacts into enter / stay / exit hooks. The work is split by concern: BodySet
// (members and transforms), ContactTracker (the contact diff), WorldQueries (casts).

#include "platform/math/math.h"
#include "platform/physics/hit_record.h"
#include "platform/scene/service.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class btDiscreteDynamicsWorld;

namespace hw::scene {
class SceneObject;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::physics {

struct BulletWorld;
class BodySet;
class CollisionShape;
class ContactTracker;
class Joint;
class PhysicsBody;
class WorldQueries;

/// The colliders a cast looks past: those on either object or anywhere under it (a body's own
/// probes start inside its own colliders).
struct CastPast {
  const scene::SceneObject* first = nullptr;
  const scene::SceneObject* second = nullptr;
  bool covers(const CollisionShape& collider) const;
};

class PhysicsWorld : public scene::Service {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Queries see solid colliders only (never triggers or disabled shapes). Directions need not be
  // normalised (a zero direction hits nothing); maxDistance may be infinity.
  HitRecord rayCast(math::Vec3 origin, math::Vec3 direction, float maxDistance = INFINITY) const;
  /// Every hit along the ray, nearest first.
  std::vector<HitRecord> rayCastAll(math::Vec3 origin, math::Vec3 direction, float maxDistance) const;
  HitRecord lineCast(math::Vec3 from, math::Vec3 to) const;
  /// Sweeps a sphere; colliders it already overlaps at the origin are not reported.
  HitRecord sphereCast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance) const;
  /// The nearest hit whose collider `past` does not cover: the first of rayCastAll's hits it
  /// lets through, found without gathering and sorting the rest.
  HitRecord rayCastPast(math::Vec3 origin, math::Vec3 direction, float maxDistance, const CastPast& past) const;
  /// The nearest hit of a swept sphere whose collider `past` does not cover.
  HitRecord sphereCastPast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance,
                           const CastPast& past) const;
  /// Solid colliders touching or inside the sphere, each once, in world order.
  std::vector<CollisionShape*> overlapSphere(math::Vec3 centre, float radius) const;

  /// Rays and lines test the static boxes through one baked mesh (on by default). The bake is
  /// rebuilt at the first cast after a step with no static collider added, removed or moved;
  /// until then casts test every collider. Turning it off gives the same hits, slower.
  void setStaticBake(bool on);
  bool staticBake() const;
  /// Static boxes the next ray cast finds in the bake (0 while it waits for a rebuild or is off).
  size_t bakedColliderCount() const;

  void setGravity(math::Vec3 gravity);  // metres per second squared
  math::Vec3 gravity() const { return gravity_; }
  /// Stops (or, with ignore = false, restores) collisions between two colliders. Colliders that are
  /// compound children of the same body never collide with each other anyway.
  void ignoreCollision(CollisionShape& a, CollisionShape& b, bool ignore = true);

  /// Pushes transforms written by code to Bullet. Steps always do it; queries do it while
  /// autoSyncTransforms is on (the default). The poll reads every watched object, so a caller
  /// issuing many casts with nothing moving in between may turn it off and sync by hand.
  void syncTransforms() const;
  void setAutoSyncTransforms(bool on) { autoSync_ = on; }
  bool autoSyncTransforms() const { return autoSync_; }

  btDiscreteDynamicsWorld& bulletWorld();
  /// The casts, for engine parts that cast from inside a step (a vehicle's wheels).
  const WorldQueries& queries() const { return *queries_; }
  size_t bodyCount() const;
  size_t trackedCount() const;  // bodies and standalone colliders whose transforms are watched

  /// Components already live in the runtime join the world at once.
  void installed(scene::SceneRuntime& runtime) override;
  void physicsStep(scene::SceneRuntime& runtime, float step) override;

  // Called by the components.
  void addShape(CollisionShape& shape);
  void removeShape(CollisionShape& shape);
  void forgetShape(CollisionShape& shape);  // destroyed: drop ignore pairs naming it
  void addBody(PhysicsBody& body);
  void removeBody(PhysicsBody& body);
  void bodySettingsChanged(PhysicsBody& body);  // kinematic switch, mass, freezes
  void rarePushChanged(PhysicsBody& body);
  void addJoint(Joint& joint);
  void removeJoint(Joint& joint);

 private:
  /// The count of transform writes the sync compares against; the one place that reads it.
  uint64_t transformWrites() const;
  void noteRuntime(scene::SceneRuntime& runtime) { runtime_ = &runtime; }

  std::unique_ptr<BulletWorld> bullet_;
  std::unique_ptr<BodySet> bodies_;
  std::unique_ptr<ContactTracker> contacts_;
  std::unique_ptr<WorldQueries> queries_;
  scene::SceneRuntime* runtime_ = nullptr;  // the runtime whose objects are members
  uint64_t staticsAtLastStep_ = 0;          // BodySet::staticRevision() at the last step
  math::Vec3 gravity_{0.0f, -9.81f, 0.0f};
  bool autoSync_ = true;
};

}  // namespace hw::physics
