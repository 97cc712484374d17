#pragma once
// The members of a physics world and where Bullet has them: bodies, colliders, joints and ignore
// pairs join and leave here, transforms written by code are pushed to Bullet and dynamic bodies
// are pulled back into their objects after a step.

#include "platform/math/math.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class btCollisionObject;

namespace hw::scene {
class SceneObject;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::physics {

struct BulletWorld;
class CollisionShape;
class Joint;
class PhysicsBody;
class PhysicsWorld;

class BodySet {
 public:
  BodySet(PhysicsWorld& owner, BulletWorld& bullet);
  ~BodySet();
  BodySet(const BodySet&) = delete;
  BodySet& operator=(const BodySet&) = delete;

  void addShape(CollisionShape& shape);
  /// Takes the shape out of Bullet; contact pairs naming it are the caller's to drop first.
  void removeShape(CollisionShape& shape);
  void forgetShape(CollisionShape& shape);
  void addBody(PhysicsBody& body);
  void removeBody(PhysicsBody& body);
  void bodySettingsChanged(PhysicsBody& body);
  void rarePushChanged(PhysicsBody& body);
  /// Counts physics steps, which decide when a rarely pushed body is due.
  void noteStep() { ++steps_; }
  void addJoint(Joint& joint);
  void removeJoint(Joint& joint);
  void buildPendingJoints();
  /// Their colliders stay, as static ones.
  void removeJointsAndBodies();
  void ignoreCollision(CollisionShape& a, CollisionShape& b, bool ignore);
  void setGravity(math::Vec3 gravity);

  /// Pushes transforms written by code to Bullet. `writes` is the transform-write count now: when
  /// it is the one seen last time and no step moved anything, nothing can have moved. What did
  /// move is read from the runtime's list of watched moves, not by polling every watched object.
  void sync(uint64_t writes, scene::SceneRuntime& runtime);
  void pullBodies();
  void notePreStepVelocities();

  const std::vector<PhysicsBody*>& bodies() const { return bodies_; }
  size_t trackedCount() const { return tracked_.size(); }
  /// Every standalone collider the world holds, in no particular order.
  std::vector<CollisionShape*> standaloneShapes() const;
  /// Bumped whenever a static solid collider joins, leaves or moves.
  uint64_t staticRevision() const { return staticRevision_; }
  /// Static solid colliders that are boxes: what the query side may bake into one mesh.
  static bool isBakeable(const CollisionShape& shape);
  /// Rebuilds the broadphase tree top-down once static colliders changed: inserted one by one,
  /// thousands of boxes (and one ground as large as the city) leave it deep and lopsided, and
  /// every ray and every collider moved by code pays for that.
  void settleStaticTree();
  /// The collider a Bullet hit or contact point names: the shape itself or the body's compound child.
  static CollisionShape* shapeAt(const btCollisionObject* object, int childIndex);

 private:
  // An object whose world transform Bullet follows: a body, or a collider with its own collision
  // object. `node` watches its object for moves; the world values are those last pushed.
  struct Tracked {
    scene::SceneObject* object = nullptr;
    CollisionShape* shape = nullptr;
    PhysicsBody* body = nullptr;
    int node = -1;
    math::Vec3 position{0.0f}, scale{1.0f};
    math::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool held = false;  // moved, but a rarely pushed body not due yet
    void capture();
  };
  // One watched scene object. It is alive while a node refers to it: tracked objects leave before
  // they die, and a parent is only read after its child showed it is still the parent.
  struct Node {
    scene::SceneObject* object = nullptr;
    scene::SceneObject* parent = nullptr;
    int parentNode = -1;
    int refs = 0;
    bool dirty = false;   // moved by code since the last poll
    bool pulled = false;  // moved by the last step
    math::Vec3 localPosition{0.0f}, localScale{1.0f};
    math::Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    void capture();
    bool moved() const;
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
  /// The broadphase group and mask the body's settings call for.
  static void filterOf(const PhysicsBody& body, int& group, int& mask);
  /// Gives the body's proxy the group and mask its settings call for now.
  void refilter(PhysicsBody& body);
  void noteJointed(PhysicsBody& body, int change);
  void dropConstraint(Joint& joint);  // out of Bullet, its bodies no longer held by it
  void track(CollisionShape* shape, PhysicsBody* body, scene::SceneObject& object);
  void untrack(int& index);
  int acquireNode(scene::SceneObject& object);
  void releaseNode(int node);
  void applyTracked(Tracked& t);
  void dropJointsOf(PhysicsBody& body);
  void applyIgnores(const CollisionShape& shape);
  void setIgnore(const CollisionShape& a, const CollisionShape& b, bool ignore);
  btCollisionObject* collisionObjectOf(const CollisionShape& shape) const;
  void noteStaticChange(const CollisionShape& shape);
  /// Bullet never updates the bounds of a sleeping static collider; code moves do, with slack.
  void moveStaticBounds(btCollisionObject& object);

  PhysicsWorld& owner_;
  BulletWorld& bullet_;

  std::vector<Tracked> tracked_;  // objects whose transforms Bullet follows
  // The tracked objects and their ancestors, each once: moves are found by comparing local values,
  // so a poll never walks a hierarchy to compute world transforms.
  std::vector<Node> nodes_;
  std::vector<int> freeNodes_;
  std::unordered_map<const scene::SceneObject*, int> nodeOf_;
  std::vector<int> pulledNodes_;  // bodies the last step moved: their descendants follow
  std::vector<int> dirtyNodes_;              // nodes the last sync marked dirty
  std::vector<scene::SceneObject*> moved_;  // scratch of sync
  uint64_t seenTransformWrites_ = ~uint64_t{0};
  uint64_t steps_ = 0;
  uint64_t heldCheckedAt_ = ~uint64_t{0};  // steps_ at the last sync that looked at held moves
  size_t held_ = 0;                        // tracked objects with a held move
  bool releaseHeld_ = false;               // a body stopped being pushed rarely
  int nextPushPhase_ = 0;
  uint64_t staticRevision_ = 1;
  uint64_t treeRevision_ = 0;  // staticRevision_ the broadphase tree was last rebuilt at
  std::vector<PhysicsBody*> bodies_;     // in the world, in the order they were added
  std::vector<PhysicsBody*> pullOrder_;  // dynamic bodies, parents before children
  bool pullOrderDirty_ = false;
  std::vector<Joint*> joints_;
  bool jointsPending_ = false;
  std::vector<IgnorePair> ignores_;
};

}  // namespace hw::physics
