#pragma once
// The physics service: one Bullet dynamics world per scene runtime. Components add themselves
// when they become enabled and active and leave when disabled or destroyed. Each fixed step it
// pushes transforms written by code, steps Bullet, pulls dynamic bodies back into their objects
// and diffs contacts into enter / stay / exit hooks.

#include "platform/math/math.h"
#include "platform/scene/contact.h"
#include "platform/scene/object_ref.h"
#include "platform/scene/service.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btCollisionObject;

namespace hw::scene {
class SceneObject;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::physics {

class CollisionShape;
class PhysicsBody;
class Joint;

/// What a cast hit. Empty (hit() false) when nothing was hit.
struct HitRecord {
  math::Vec3 point{0.0f};
  math::Vec3 normal{0.0f};
  float distance = 0.0f;                // metres from the cast origin
  CollisionShape* collider = nullptr;   // valid for the frame of the query
  scene::ObjectRef colliderObjectRef;   // the collider's own scene object
  scene::ObjectRef objectRef;           // the object of the collider's body, else the collider's object

  bool hit() const { return collider != nullptr && objectRef.get() != nullptr; }
  scene::SceneObject* object() const { return collider ? objectRef.get() : nullptr; }
  scene::SceneObject* colliderObject() const { return collider ? colliderObjectRef.get() : nullptr; }
};

class PhysicsWorld : public scene::Service {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The runtime's physics world, or nullptr when none was installed.
  static PhysicsWorld* of(scene::SceneRuntime& runtime);

  // Queries see solid colliders only (never triggers or disabled shapes). Directions need not be
  // normalised (a zero direction hits nothing); maxDistance may be infinity.
  HitRecord rayCast(math::Vec3 origin, math::Vec3 direction, float maxDistance = INFINITY) const;
  /// Every hit along the ray, nearest first.
  std::vector<HitRecord> rayCastAll(math::Vec3 origin, math::Vec3 direction, float maxDistance) const;
  HitRecord lineCast(math::Vec3 from, math::Vec3 to) const;
  /// Sweeps a sphere; colliders it already overlaps at the origin are not reported.
  HitRecord sphereCast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance) const;
  /// Solid colliders touching or inside the sphere, each once, in world order.
  std::vector<CollisionShape*> overlapSphere(math::Vec3 centre, float radius) const;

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

  btDiscreteDynamicsWorld& bulletWorld() { return *world_; }
  size_t bodyCount() const { return bodies_.size(); }
  size_t trackedCount() const;  // bodies and standalone colliders whose transforms are watched

  void installed(scene::SceneRuntime& runtime) override { runtime_ = &runtime; }
  void physicsStep(scene::SceneRuntime& runtime, float step) override;

  // Called by the components.
  void addShape(CollisionShape& shape);
  void removeShape(CollisionShape& shape);
  void forgetShape(CollisionShape& shape);  // destroyed: drop ignore pairs naming it
  void addBody(PhysicsBody& body);
  void removeBody(PhysicsBody& body);
  void bodySettingsChanged(PhysicsBody& body);  // kinematic switch, mass, freezes
  void addJoint(Joint& joint);
  void removeJoint(Joint& joint);

 private:
  struct Tracked;
  struct Node;
  struct Pair;
  struct PairKey {
    const CollisionShape* a;
    const CollisionShape* b;
    bool operator==(const PairKey&) const = default;
  };
  struct PairKeyHash {
    size_t operator()(const PairKey& k) const;
  };
  struct IgnorePair {
    CollisionShape* a;
    CollisionShape* b;
  };

  PhysicsBody* findOwnerBody(const CollisionShape& shape) const;
  void attachStandalone(CollisionShape& shape);
  void detachStandalone(CollisionShape& shape);
  void detachFromBody(CollisionShape& shape);
  void rebuildBody(PhysicsBody& body);
  void addBodyToBullet(PhysicsBody& body);
  void track(CollisionShape* shape, PhysicsBody* body, scene::SceneObject& object);
  void untrack(int& index);
  int acquireNode(scene::SceneObject& object);
  void releaseNode(int node);
  void syncNow();
  void applyTracked(Tracked& t);
  void pullBodies();
  void buildPendingJoints();
  void dropJointsOf(PhysicsBody& body);
  void collectContacts();
  void dropPairsOf(CollisionShape& shape);
  void applyIgnores(const CollisionShape& shape);
  void setIgnore(const CollisionShape& a, const CollisionShape& b, bool ignore);
  btCollisionObject* collisionObjectOf(const CollisionShape& shape) const;
  CollisionShape* shapeAt(const btCollisionObject* object, int childIndex) const;
  HitRecord makeHit(CollisionShape* shape, const math::Vec3& point, const math::Vec3& normal, float distance) const;
  void deliver(const Pair& pair, int phase) const;
  void fillDetails(Pair& pair) const;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  math::Vec3 gravity_{0.0f, -9.81f, 0.0f};
  bool autoSync_ = true;
  const scene::SceneRuntime* runtime_ = nullptr;

  std::vector<Tracked> tracked_;  // objects whose transforms Bullet follows
  // The tracked objects and their ancestors, each once: moves are found by comparing local values,
  // so a poll never walks a hierarchy to compute world transforms.
  std::vector<Node> nodes_;
  std::vector<int> freeNodes_;
  std::unordered_map<const scene::SceneObject*, int> nodeOf_;
  std::vector<int> pulledNodes_;  // bodies the last step moved: their descendants follow
  uint32_t pollEpoch_ = 0;
  uint64_t seenTransformWrites_ = ~uint64_t{0};  // SceneObject::transformWrites() at the last sync
  std::vector<PhysicsBody*> bodies_;      // in the world, in the order they were added
  std::vector<PhysicsBody*> pullOrder_;   // dynamic bodies, parents before children
  bool pullOrderDirty_ = false;
  std::vector<Joint*> joints_;
  bool jointsPending_ = false;
  std::vector<IgnorePair> ignores_;

  std::vector<Pair> pairs_;  // touching pairs of the last step, in Bullet's manifold order
  std::unordered_map<PairKey, size_t, PairKeyHash> pairIndex_;
  std::vector<Pair> nextPairs_;  // scratch for the next step's pairs, kept for its capacity
  std::unordered_map<PairKey, size_t, PairKeyHash> nextPairIndex_;
};

}  // namespace hw::physics
