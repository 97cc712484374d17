#pragma once
// Touching pairs of colliders, diffed step to step into enter / stay / exit hooks on the
// behaviours of both sides (contact hooks for solid pairs, trigger hooks when either is a trigger).

#include "platform/math/math.h"
#include "platform/scene/contact.h"
#include "platform/scene/object_ref.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class btCollisionDispatcher;
class btPersistentManifold;

namespace hw::physics {

class CollisionShape;
class PhysicsBody;

enum class ContactPhase { Enter, Stay, Exit };

struct ContactPair {
  CollisionShape* a = nullptr;
  CollisionShape* b = nullptr;
  PhysicsBody* bodyA = nullptr;
  PhysicsBody* bodyB = nullptr;
  scene::ObjectRef colliderA, colliderB;  // the shapes' own objects
  scene::ObjectRef objectA, objectB;      // the hit objects (body object, else collider object)
  bool trigger = false;
  math::Vec3 relativeVelocity{0.0f};               // A's velocity minus B's, before the step
  const btPersistentManifold* manifold = nullptr;  // valid until the step's events are built
  std::vector<scene::ContactPoint> points;         // seen from A (normals from B towards A); filled only for listeners
};

class ContactTracker {
 public:
  explicit ContactTracker(btCollisionDispatcher& dispatcher);

  /// Reads Bullet's manifolds after a step and sends the hooks of what began, went on and ended.
  void collect();
  /// Takes the pairs naming `shape` out of the last step's list, for their exits.
  std::vector<ContactPair> takePairsOf(CollisionShape& shape);
  /// Sends exit hooks for pairs taken out of the list; the shapes must still exist.
  void deliverExits(std::vector<ContactPair>& gone) const;

 private:
  struct PairKey {
    const CollisionShape* a;
    const CollisionShape* b;
    bool operator==(const PairKey&) const = default;
  };
  struct PairKeyHash {
    size_t operator()(const PairKey& k) const;
  };
  using PairIndex = std::unordered_map<PairKey, size_t, PairKeyHash>;

  static PairKey keyOf(const CollisionShape* x, const CollisionShape* y);
  void fillDetails(ContactPair& pair) const;
  void deliver(const ContactPair& pair, ContactPhase phase) const;

  btCollisionDispatcher& dispatcher_;
  std::vector<ContactPair> pairs_;  // touching pairs of the last step, in Bullet's manifold order
  PairIndex pairIndex_;
  std::vector<ContactPair> nextPairs_;  // scratch for the next step's pairs, kept for its capacity
  PairIndex nextPairIndex_;
};

}  // namespace hw::physics
