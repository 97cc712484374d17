#pragma once
// Casts and overlaps against a physics world. Rays and lines test the baked static boxes first
// and then the rest of the world along the part of the ray still open; while static colliders
// are changing, or with the bake off, every collider is cast one by one.

#include "platform/math/math.h"
#include "platform/physics/hit_record.h"
#include "platform/physics/static_bake.h"

#include <cstdint>
#include <vector>

class btCollisionObject;

namespace hw::physics {

struct BulletWorld;
class BodySet;
class CollisionShape;
struct CastPast;

class WorldQueries {
 public:
  WorldQueries(BulletWorld& bullet, BodySet& bodies);

  // Transforms are synced by the caller.
  HitRecord rayCast(math::Vec3 origin, math::Vec3 direction, float maxDistance) const;
  std::vector<HitRecord> rayCastAll(math::Vec3 origin, math::Vec3 direction, float maxDistance) const;
  HitRecord sphereCast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance) const;
  HitRecord rayCastPast(math::Vec3 origin, math::Vec3 direction, float maxDistance, const CastPast& past) const;
  HitRecord sphereCastPast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance,
                           const CastPast& past) const;
  std::vector<CollisionShape*> overlapSphere(math::Vec3 centre, float radius) const;

  /// What a wheel stands on: the nearest collider with contact response along from -> to, other
  /// than `skip`, the baked static boxes first and the rest of the world only up to their hit.
  /// Transforms as Bullet has them. False without a hit.
  struct ContactRayHit {
    const btCollisionObject* object = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};
    float fraction = 1.0f;
  };
  bool nearestContact(const btVector3& from, const btVector3& to, const btCollisionObject* skip,
                      ContactRayHit& hit) const {
    return nearestContact(from, to, skip, hit, nullptr);
  }
  /// The colliders other than the baked boxes and `skip` whose broadphase leaves meet a box, in
  /// the order a cast through the world walks them: one walk of the tree for a vehicle's wheels,
  /// whose rays inside the box then test these alone. Good while nothing moves in the world.
  struct Nearby {
    std::vector<const btCollisionObject*> objects;
    btVector3 min{0, 0, 0}, max{0, 0, 0};
    const btCollisionObject* skip = nullptr;
    int bakeMark = -1;  // the bake whose boxes were left out; -1: none was
    bool ready = false;
    /// Whether these stand for what a ray within lo ... hi, cast past `skip` with that bake, meets.
    bool covers(const btVector3& lo, const btVector3& hi, const btCollisionObject* skip, int bakeMark) const;
  };
  void gatherNearby(const btVector3& min, const btVector3& max, const btCollisionObject* skip, Nearby& out) const;
  /// nearestContact with the colliders gathered for the ray's box, when they cover the ray.
  bool nearestContact(const btVector3& from, const btVector3& to, const btCollisionObject* skip, ContactRayHit& hit,
                      const Nearby* nearby) const;

  void setBakeEnabled(bool on) { bakeEnabled_ = on; }
  bool bakeEnabled() const { return bakeEnabled_; }
  /// Static boxes in the bake now (0 while it waits for a rebuild or is off).
  size_t bakedColliderCount() const;
  /// Called at each physics step: static colliders unchanged since the last one may be baked.
  void noteStep();

 private:
  /// The bake, rebuilt first if static colliders changed but have been still since the last step;
  /// nullptr while they are changing.
  const StaticBake* readyBake() const;
  /// True when no static collider changed since the last step; then settles the broadphase tree.
  bool staticsResting() const;
  /// The bake stands as the static colliders do (the wheels' casts never rebuild it).
  bool bakeFresh() const;
  /// A sphere's sweep, looking past what `past` covers when given.
  HitRecord sweep(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance, const CastPast* past) const;
  HitRecord makeHit(CollisionShape* shape, const math::Vec3& point, const math::Vec3& normal, float distance) const;

  BulletWorld& bullet_;
  BodySet& bodies_;  // also settles the broadphase tree when the bake is rebuilt
  bool bakeEnabled_ = true;
  mutable StaticBake bake_;
  mutable uint64_t bakedRevision_ = 0;  // staticRevision() the bake was built at
  mutable int bakeMark_ = 0;            // marks the current bake's collision objects
  uint64_t revisionAtStep_ = 0;
  mutable std::vector<const btCollisionObject*> picked_;  // scratch of nearestContact
};

}  // namespace hw::physics
