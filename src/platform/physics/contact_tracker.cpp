/*
 * After each physics step, Bullet's contact manifolds are boiled down to one entry per pair of
 * touching shapes, and that list is compared with the previous step's to decide which hooks to
 * call. The new list is built first, then the events with their own copies of the pair data, then
 * the lists are swapped, and only then do hooks run. A second path serves a shape that leaves
 * between steps: its pairs are taken out of the list and their exits sent separately. Both paths
 * rely on the pair list, its index and each shape's contactCount_ agreeing with one another.
 */
#include "platform/physics/contact_tracker.h"

#include "platform/physics/body_set.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_object.h"

#include <functional>

namespace hw::physics {

namespace {

// A manifold point closer than this counts as touching (metres; Bullet keeps points a little apart).
constexpr float kTouchDistance = 0.01f;

// An object going inactive hears nothing, even from the colliders leaving with it: its later
// behaviours are still live while the earlier ones' disable hooks run.
bool wants(const scene::SceneObject* o, uint32_t hook) {
  if (!o || !o->activeInHierarchy()) return false;
  for (const auto& c : o->components())
    if ((c->classInfo().hooks & hook) && c->isActiveAndEnabled()) return true;
  return false;
}

// Calls `f` on each live behaviour of `o` with `hook`; by index, as hooks may add components.
template <class F>
void forBehaviours(scene::SceneObject* o, uint32_t hook, F&& f) {
  if (!o || !o->activeInHierarchy()) return;
  for (size_t i = 0; i < o->components().size(); ++i) {
    scene::Component* c = o->components()[i].get();
    // Tested right before each call, so a behaviour that an earlier hook in this loop disabled is
    // skipped.
    if (!(c->classInfo().hooks & hook) || !c->isActiveAndEnabled()) continue;
    f(static_cast<scene::Behaviour&>(*c));
  }
}

}  // namespace

ContactTracker::ContactTracker(btCollisionDispatcher& dispatcher) : dispatcher_(dispatcher) {}

// The result depends on the order of a and b, so keys have to come from keyOf, which sorts them.
size_t ContactTracker::PairKeyHash::operator()(const PairKey& k) const {
  return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
}

// Sorting the two addresses gives (x, y) and (y, x) the same key, so a pair still matches if
// Bullet swaps its sides between steps. std::less is used because a plain < on unrelated pointers
// has no guaranteed order.
ContactTracker::PairKey ContactTracker::keyOf(const CollisionShape* x, const CollisionShape* y) {
  return std::less<const CollisionShape*>()(x, y) ? PairKey{x, y} : PairKey{y, x};
}

std::vector<ContactPair> ContactTracker::takePairsOf(CollisionShape& s) {
  std::vector<ContactPair> gone;
  // contactCount_ is the number of entries in pairs_ that name the shape, so zero means there is
  // nothing to search for.
  if (s.contactCount_ == 0) return gone;
  for (size_t i = 0; i < pairs_.size();) {
    ContactPair& p = pairs_[i];
    if (p.a == &s || p.b == &s) {
      --p.a->contactCount_;
      --p.b->contactCount_;
      gone.push_back(std::move(p));
      // The index stays put because the next pair slides into this slot. Taking A from [AB, CD,
      // AC] removes slot 0, keeps CD, then removes slot 1.
      pairs_.erase(pairs_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Erasing shifted the later pairs down, so the stored positions are stale and the whole index is
  // rebuilt.
  pairIndex_.clear();
  for (size_t i = 0; i < pairs_.size(); ++i) pairIndex_[keyOf(pairs_[i].a, pairs_[i].b)] = i;
  return gone;
}

void ContactTracker::deliverExits(std::vector<ContactPair>& gone) const {
  for (ContactPair& p : gone) {
    p.manifold = nullptr;  // may be gone with the collision object
    fillDetails(p);
    deliver(p, ContactPhase::Exit);
  }
}

void ContactTracker::collect() {
  std::vector<ContactPair>& next = nextPairs_;
  auto& nextIndex = nextPairIndex_;
  next.clear();
  nextIndex.clear();
  const int manifolds = dispatcher_.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(m);
    const int n = manifold->getNumContacts();
    // Bullet keeps a manifold while two objects are merely near each other, so one without points
    // is normal.
    if (n == 0) continue;
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& pt = manifold->getContactPoint(k);
      if (pt.getDistance() > kTouchDistance) continue;
      // Points of one manifold can belong to different shapes of the same two objects, so shapes
      // are looked up for each point.
      CollisionShape* s0 = BodySet::shapeAt(o0, pt.m_index0);
      CollisionShape* s1 = BodySet::shapeAt(o1, pt.m_index1);
      if (!s0 || !s1 || s0 == s1) continue;
      // next.size() is the slot the pair is about to take. Further points of the same pair find
      // the key present and are skipped here; fillDetails gathers them later.
      auto [it, fresh] = nextIndex.try_emplace(keyOf(s0, s1), next.size());
      if (!fresh) continue;
      ContactPair& p = next.emplace_back();
      p.a = s0;
      p.b = s1;
      p.bodyA = s0->body();
      p.bodyB = s1->body();
      p.trigger = s0->isTrigger || s1->isTrigger;
      p.manifold = manifold;
    }
  }

  // Counts are cleared through the old pairs and then rebuilt from the new ones, so a shape in two
  // new pairs ends at 2. This dereferences last step's shapes, which is why a shape has to be
  // taken out with takePairsOf before it is destroyed.
  for (const ContactPair& p : pairs_) p.a->contactCount_ = p.b->contactCount_ = 0;
  for (const ContactPair& p : next) {
    ++p.a->contactCount_;
    ++p.b->contactCount_;
  }

  // Events go out after the lists are settled: hooks may add, remove or move anything. Only
  // pairs with a listener on either side pay for handles, velocities and points.
  struct Event {
    ContactPair pair;
    ContactPhase phase;
  };
  std::vector<Event> events;
  auto interested = [](const ContactPair& p) {
    uint32_t hook = p.trigger ? scene::kHookTrigger : scene::kHookContact;
    return wants(&p.a->object(), hook) || (p.bodyA && wants(&p.bodyA->object(), hook)) || wants(&p.b->object(), hook) ||
           (p.bodyB && wants(&p.bodyB->object(), hook));
  };
  for (ContactPair& p : pairs_) {
    if (nextIndex.count(keyOf(p.a, p.b)) || !interested(p)) continue;
    p.manifold = nullptr;  // last step's: may be gone
    fillDetails(p);
    events.push_back({p, ContactPhase::Exit});
  }
  for (ContactPair& p : next) {
    if (!interested(p)) continue;
    fillDetails(p);
    // pairIndex_ still describes the previous step here, so this choice between Stay and Enter has
    // to be made before the swap below.
    events.push_back({p, pairIndex_.count(keyOf(p.a, p.b)) ? ContactPhase::Stay : ContactPhase::Enter});
  }
  // Swapped before any hook runs, so a hook that makes a shape leave takes its pairs from the
  // current step's list.
  std::swap(pairs_, next);
  std::swap(pairIndex_, nextIndex);

  for (const Event& e : events) {
    // A shape that left during an earlier hook has had its exit delivered already.
    if (e.phase != ContactPhase::Exit && (!e.pair.a->inWorld() || !e.pair.b->inWorld())) continue;
    deliver(e.pair, e.phase);
  }
}

void ContactTracker::fillDetails(ContactPair& p) const {
  p.colliderA = p.a->object().ref();
  p.colliderB = p.b->object().ref();
  p.objectA = p.bodyA ? p.bodyA->object().ref() : p.colliderA;
  p.objectB = p.bodyB ? p.bodyB->object().ref() : p.colliderB;
  // The step has already changed the bodies' current velocities, so the ones saved before it are
  // used. A shape without a body counts as still.
  math::Vec3 va = p.bodyA ? p.bodyA->preStepVelocity_ : math::Vec3(0.0f);
  math::Vec3 vb = p.bodyB ? p.bodyB->preStepVelocity_ : math::Vec3(0.0f);
  p.relativeVelocity = va - vb;
  p.points.clear();
  // Trigger pairs and exits carry no points.
  if (p.trigger || !p.manifold) return;
  const btCollisionObject* o0 = p.manifold->getBody0();
  const btCollisionObject* o1 = p.manifold->getBody1();
  for (int k = 0; k < p.manifold->getNumContacts(); ++k) {
    const btManifoldPoint& pt = p.manifold->getContactPoint(k);
    if (pt.getDistance() > kTouchDistance) continue;
    CollisionShape* s0 = BodySet::shapeAt(o0, pt.m_index0);
    CollisionShape* s1 = BodySet::shapeAt(o1, pt.m_index1);
    math::Vec3 normal = fromBt(pt.m_normalWorldOnB);  // from o1 towards o0
    // The normal is flipped when the manifold holds the pair the other way round, so it points
    // from B towards A in either case. Points of other shape pairs in the same manifold are
    // dropped.
    if (s0 == p.b && s1 == p.a)
      normal = -normal;
    else if (s0 != p.a || s1 != p.b)
      continue;
    p.points.push_back({fromBt(pt.m_positionWorldOnB), normal, pt.getDistance()});
  }
}

void ContactTracker::deliver(const ContactPair& p, ContactPhase phase) const {
  if (p.trigger) {
    auto side = [&](const scene::ObjectRef& collider, const scene::ObjectRef& object, CollisionShape& other) {
      auto call = [&](scene::Behaviour& b) {
        switch (phase) {
          case ContactPhase::Enter: b.triggerEnter(other); break;
          case ContactPhase::Stay: b.triggerStay(other); break;
          case ContactPhase::Exit: b.triggerExit(other); break;
        }
      };
      scene::SceneObject* c = collider.get();
      scene::SceneObject* o = object.get();
      forBehaviours(c, scene::kHookTrigger, call);
      // A collider on the body's own object makes both pointers equal; without this test its
      // behaviours would be called twice.
      if (o != c) forBehaviours(o, scene::kHookTrigger, call);
    };
    side(p.colliderA, p.objectA, *p.b);
    side(p.colliderB, p.objectB, *p.a);
    return;
  }
  auto side = [&](const scene::ObjectRef& collider, const scene::ObjectRef& object, const scene::Contact& contact) {
    auto call = [&](scene::Behaviour& b) {
      switch (phase) {
        case ContactPhase::Enter: b.contactEnter(contact); break;
        case ContactPhase::Stay: b.contactStay(contact); break;
        case ContactPhase::Exit: b.contactExit(contact); break;
      }
    };
    scene::SceneObject* c = collider.get();
    scene::SceneObject* o = object.get();
    forBehaviours(c, scene::kHookContact, call);
    if (o != c) forBehaviours(o, scene::kHookContact, call);
  };
  // Building a Contact copies the point list, so it is done only for a side that listens.
  if (wants(p.colliderA.get(), scene::kHookContact) || wants(p.objectA.get(), scene::kHookContact)) {
    scene::Contact ca;
    ca.other = p.objectB;
    ca.shape = p.a;
    ca.otherShape = p.b;
    ca.otherBody = p.bodyB;
    ca.relativeVelocity = p.relativeVelocity;
    ca.points = p.points;
    side(p.colliderA, p.objectA, ca);
  }
  if (wants(p.colliderB.get(), scene::kHookContact) || wants(p.objectB.get(), scene::kHookContact)) {
    scene::Contact cb;
    cb.other = p.objectA;
    cb.shape = p.b;
    cb.otherShape = p.a;
    cb.otherBody = p.bodyA;
    // B sees the mirror image: a relative velocity of (3, 0, 0) for A becomes (-3, 0, 0), and the
    // normals turn round too.
    cb.relativeVelocity = -p.relativeVelocity;
    cb.points = p.points;
    for (auto& pt : cb.points) pt.normal = -pt.normal;
    side(p.colliderB, p.objectB, cb);
  }
}

}  // namespace hw::physics
