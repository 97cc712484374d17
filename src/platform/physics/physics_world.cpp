#include "platform/physics/physics_world.h"

#include "platform/log/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <functional>

namespace hw::physics {

namespace {

// What a Bullet collision object's user pointer points at.
constexpr int kShapeTag = 1;
constexpr int kBodyTag = 2;

// Stand-in length for a ray of infinite reach: far beyond any city, short enough for floats.
constexpr float kFarRay = 1.0e5f;
// A manifold point closer than this counts as touching (metres; Bullet keeps points a little apart).
constexpr float kTouchDistance = 0.01f;
constexpr int kSolverIterations = 6;
// Drag is converted for the fixed step the runtime uses (seconds).
constexpr float kDampingStep = 0.02f;

constexpr int kStatic = btBroadphaseProxy::StaticFilter;
constexpr int kKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kSensor = btBroadphaseProxy::SensorTrigger;
constexpr int kAll = btBroadphaseProxy::AllFilter;

bool solidProxy(const btBroadphaseProxy* proxy) {
  int g = proxy->m_collisionFilterGroup;
  return g != 0 && (g & kSensor) == 0;
}

bool finite(const math::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  int childIndex = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return solidProxy(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
};

struct RayHitRaw {
  const btCollisionObject* object;
  int childIndex;
  float fraction;
  btVector3 normal;
};

struct AllRay : btCollisionWorld::RayResultCallback {
  std::vector<RayHitRaw> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return solidProxy(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, r.m_hitFraction, n});
    return m_closestHitFraction;  // keep every hit
  }
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  using ClosestConvexResultCallback::ClosestConvexResultCallback;
  int childIndex = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return solidProxy(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
};

struct Overlap : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  std::vector<std::pair<const btCollisionObject*, int>> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return solidProxy(proxy); }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int,
                           int) override {
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
    found.emplace_back(other->getCollisionObject(), other->m_index);
    return 0;
  }
};

// Bullet damps by a fraction per second; our drag divides velocity by (1 + drag * dt) each step.
float bulletDamping(float drag, float step) {
  if (drag <= 0.0f) return 0.0f;
  float keep = std::pow(1.0f + drag * step, -1.0f / step);
  return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

bool isIdentity(const btTransform& x) {
  return x.getOrigin().length2() < 1e-12f && std::abs(x.getRotation().w()) > 1.0f - 1e-7f;
}

int depthOf(const scene::SceneObject& o) {
  int d = 0;
  for (const scene::SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

// An object whose world transform Bullet follows: a body, or a collider with its own collision
// object. `node` watches its object for moves; the world values are those last pushed.
struct PhysicsWorld::Tracked {
  scene::SceneObject* object = nullptr;
  CollisionShape* shape = nullptr;
  PhysicsBody* body = nullptr;
  int node = -1;
  math::Vec3 position{0.0f}, scale{1.0f};
  math::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

  void capture() {
    position = object->position();
    rotation = object->rotation();
    scale = object->lossyScale();
  }
};

// One watched scene object. It is alive while a node refers to it: tracked objects leave before
// they die, and a parent is only read after its child showed it is still the parent.
struct PhysicsWorld::Node {
  scene::SceneObject* object = nullptr;
  scene::SceneObject* parent = nullptr;
  int parentNode = -1;
  int refs = 0;
  uint32_t visited = 0;
  bool dirty = false;   // moved by code since the last poll
  bool pulled = false;  // moved by the last step
  math::Vec3 localPosition{0.0f}, localScale{1.0f};
  math::Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};

  void capture() {
    localPosition = object->localPosition();
    localRotation = object->localRotation();
    localScale = object->localScale();
  }
  bool moved() const {
    return object->localPosition() != localPosition || object->localRotation() != localRotation ||
           object->localScale() != localScale;
  }
};

struct PhysicsWorld::Pair {
  CollisionShape* a = nullptr;
  CollisionShape* b = nullptr;
  PhysicsBody* bodyA = nullptr;
  PhysicsBody* bodyB = nullptr;
  scene::ObjectRef colliderA, colliderB;  // the shapes' own objects
  scene::ObjectRef objectA, objectB;      // the hit objects (body object, else collider object)
  bool trigger = false;
  math::Vec3 relativeVelocity{0.0f};       // A's velocity minus B's, before the step
  const btPersistentManifold* manifold = nullptr;  // valid until the step's events are built
  std::vector<scene::ContactPoint> points; // seen from A (normals from B towards A); filled only for listeners
};

size_t PhysicsWorld::PairKeyHash::operator()(const PairKey& k) const {
  return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
}

namespace {
template <class K>
K canonicalKey(const CollisionShape* x, const CollisionShape* y) {
  return std::less<const CollisionShape*>()(x, y) ? K{x, y} : K{y, x};
}
}  // namespace

PhysicsWorld::PhysicsWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
  world_->setGravity(toBt(gravity_));
  // Six solver passes, as game engines commonly use: stacks of a few boxes stay up, and a step
  // of hundreds of bodies stays well inside its frame budget.
  world_->getSolverInfo().m_numIterations = kSolverIterations;
  // Static colliders (thousands in a city) get their bounds updated when code moves them, not every step.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Normally every component has left already (objects die before services); make sure none
  // keeps a pointer into a world that is going away.
  for (Joint* j : std::vector<Joint*>(joints_)) removeJoint(*j);
  for (PhysicsBody* b : std::vector<PhysicsBody*>(bodies_)) removeBody(*b);
  std::vector<CollisionShape*> left;
  for (const Tracked& t : tracked_)
    if (t.shape) left.push_back(t.shape);
  for (CollisionShape* s : left) removeShape(*s);
}

PhysicsWorld* PhysicsWorld::of(scene::SceneRuntime& runtime) { return runtime.service<PhysicsWorld>(); }

size_t PhysicsWorld::trackedCount() const { return tracked_.size(); }

// ---- membership ----

PhysicsBody* PhysicsWorld::findOwnerBody(const CollisionShape& shape) const {
  for (const scene::SceneObject* o = &shape.object(); o; o = o->parent())
    for (const auto& c : o->components())
      if (auto* b = dynamic_cast<PhysicsBody*>(c.get()); b && b->world_ == this) return b;
  return nullptr;
}

int PhysicsWorld::acquireNode(scene::SceneObject& object) {
  auto it = nodeOf_.find(&object);
  if (it != nodeOf_.end()) {
    ++nodes_[it->second].refs;
    return it->second;
  }
  int parentNode = object.parent() ? acquireNode(*object.parent()) : -1;
  int index;
  if (!freeNodes_.empty()) {
    index = freeNodes_.back();
    freeNodes_.pop_back();
  } else {
    index = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
  }
  Node& n = nodes_[index];
  n = Node{};
  n.object = &object;
  n.parent = object.parent();
  n.parentNode = parentNode;
  n.refs = 1;
  n.capture();
  nodeOf_[&object] = index;
  return index;
}

void PhysicsWorld::releaseNode(int index) {
  while (index >= 0) {
    Node& n = nodes_[index];
    if (--n.refs > 0) return;
    int up = n.parentNode;
    nodeOf_.erase(n.object);
    n = Node{};
    freeNodes_.push_back(index);
    index = up;
  }
}

void PhysicsWorld::track(CollisionShape* shape, PhysicsBody* body, scene::SceneObject& object) {
  Tracked t;
  t.object = &object;
  t.shape = shape;
  t.body = body;
  t.node = acquireNode(object);
  t.capture();
  int index = static_cast<int>(tracked_.size());
  if (shape) shape->trackIndex_ = index;
  if (body) body->trackIndex_ = index;
  tracked_.push_back(t);
}

void PhysicsWorld::untrack(int& index) {
  if (index < 0) return;
  size_t i = static_cast<size_t>(index);
  releaseNode(tracked_[i].node);
  if (i + 1 != tracked_.size()) {
    tracked_[i] = tracked_.back();
    if (tracked_[i].shape) tracked_[i].shape->trackIndex_ = index;
    if (tracked_[i].body) tracked_[i].body->trackIndex_ = index;
  }
  tracked_.pop_back();
  index = -1;
}

void PhysicsWorld::addShape(CollisionShape& s) {
  if (s.world_) return;
  s.world_ = this;
  PhysicsBody* b = findOwnerBody(s);
  s.body_ = b;
  if (b) {
    b->owned_.push_back(&s);
    if (s.canBeCompoundChild() && !s.isTrigger) {
      rebuildBody(*b);
      applyIgnores(s);
      return;
    }
  }
  attachStandalone(s);
  applyIgnores(s);
}

void PhysicsWorld::attachStandalone(CollisionShape& s) {
  scene::SceneObject& o = s.object();
  math::Vec3 scale = o.lossyScale();
  s.shape_ = s.buildShape(scale);
  s.bakedScale_ = scale;
  if (!s.shape_) return;  // bad data, already logged: in the world but nothing to hit
  auto co = std::make_unique<btCollisionObject>();
  co->setCollisionShape(s.shape_.get());
  co->setUserPointer(&s);
  co->setUserIndex(kShapeTag);
  co->setFriction(s.dynamicFriction);
  co->setRestitution(0.0f);
  int group = kStatic, mask = kAll ^ kStatic ^ kKinematic;
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (s.isTrigger) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (s.body_) {
      // Follows a moving body: may touch static geometry too, and must never fall asleep.
      flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
      group = kSensor;
      mask = kAll;
      co->setActivationState(DISABLE_DEACTIVATION);
    } else {
      group = kStatic | kSensor;
      mask = kAll ^ kStatic;
    }
  }
  co->setCollisionFlags(flags);
  if (s.body_ && s.body_->rigidBody_) {
    co->setIgnoreCollisionCheck(s.body_->rigidBody_.get(), true);
    s.body_->rigidBody_->setIgnoreCollisionCheck(co.get(), true);
  }
  s.standalone_ = std::move(co);
  track(&s, nullptr, o);
  applyTracked(tracked_[s.trackIndex_]);
  world_->addCollisionObject(s.standalone_.get(), group, mask);
}

void PhysicsWorld::detachStandalone(CollisionShape& s) {
  untrack(s.trackIndex_);
  if (!s.standalone_) return;
  for (const IgnorePair& p : ignores_)
    if (p.a == &s || p.b == &s) setIgnore(*p.a, *p.b, false);
  if (s.body_ && s.body_->rigidBody_) s.body_->rigidBody_->setIgnoreCollisionCheck(s.standalone_.get(), false);
  world_->removeCollisionObject(s.standalone_.get());
  s.standalone_.reset();
}

void PhysicsWorld::detachFromBody(CollisionShape& s) {
  PhysicsBody* b = s.body_;
  for (const IgnorePair& p : ignores_)
    if (p.a == &s || p.b == &s) setIgnore(*p.a, *p.b, false);
  b->owned_.erase(std::remove(b->owned_.begin(), b->owned_.end(), &s), b->owned_.end());
  s.body_ = nullptr;
  rebuildBody(*b);  // the compound stops pointing at this shape before it is freed
}

void PhysicsWorld::removeShape(CollisionShape& s) {
  if (s.world_ != this) return;
  std::vector<Pair> gone;
  if (s.contactCount_ > 0) {
    for (size_t i = 0; i < pairs_.size();) {
      Pair& p = pairs_[i];
      if (p.a == &s || p.b == &s) {
        --p.a->contactCount_;
        --p.b->contactCount_;
        gone.push_back(std::move(p));
        pairs_.erase(pairs_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    pairIndex_.clear();
    for (size_t i = 0; i < pairs_.size(); ++i) pairIndex_[canonicalKey<PairKey>(pairs_[i].a, pairs_[i].b)] = i;
  }
  if (s.standalone_ || s.trackIndex_ >= 0) {
    detachStandalone(s);
    if (s.body_) s.body_->owned_.erase(std::remove(s.body_->owned_.begin(), s.body_->owned_.end(), &s), s.body_->owned_.end());
  } else if (s.body_) {
    detachFromBody(s);
  }
  s.body_ = nullptr;
  s.world_ = nullptr;
  s.shape_.reset();
  s.contactCount_ = 0;
  // The other side hears of it now, while this shape still exists.
  for (Pair& p : gone) {
    p.manifold = nullptr;  // may be gone with the collision object
    fillDetails(p);
    deliver(p, 2);
  }
}

void PhysicsWorld::forgetShape(CollisionShape& s) {
  ignores_.erase(std::remove_if(ignores_.begin(), ignores_.end(), [&](const IgnorePair& p) { return p.a == &s || p.b == &s; }),
                 ignores_.end());
}

void PhysicsWorld::addBody(PhysicsBody& b) {
  if (b.world_) return;
  b.world_ = this;
  if (!b.rigidBody_) {
    b.placeholder_ = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, b.placeholder_.get(), btVector3(0, 0, 0));
    b.rigidBody_ = std::make_unique<btRigidBody>(info);
    b.rigidBody_->setUserPointer(&b);
    b.rigidBody_->setUserIndex(kBodyTag);
  }
  bodies_.push_back(&b);
  pullOrderDirty_ = true;
  // Claim the colliders below that now belong to this body rather than to a parent body or the world.
  std::vector<PhysicsBody*> losers;
  std::vector<CollisionShape*> claimed;
  for (CollisionShape* s : b.object().componentsInChildren<CollisionShape>(false)) {
    if (s->world_ != this || s->body_ == &b || findOwnerBody(*s) != &b) continue;
    for (const IgnorePair& p : ignores_)
      if (p.a == s || p.b == s) setIgnore(*p.a, *p.b, false);
    if (s->standalone_ || s->trackIndex_ >= 0) {
      detachStandalone(*s);
      if (s->body_) s->body_->owned_.erase(std::remove(s->body_->owned_.begin(), s->body_->owned_.end(), s), s->body_->owned_.end());
    } else if (s->body_) {
      PhysicsBody* old = s->body_;
      old->owned_.erase(std::remove(old->owned_.begin(), old->owned_.end(), s), old->owned_.end());
      if (std::find(losers.begin(), losers.end(), old) == losers.end()) losers.push_back(old);
    }
    s->body_ = &b;
    b.owned_.push_back(s);
    claimed.push_back(s);
  }
  for (PhysicsBody* old : losers) rebuildBody(*old);
  rebuildBody(b);
  for (CollisionShape* s : claimed) {
    if (!s->canBeCompoundChild() || s->isTrigger) attachStandalone(*s);
    applyIgnores(*s);
  }
  track(nullptr, &b, b.object());
  b.rigidBody_->setLinearVelocity(toBt(b.velocity_ * b.linearFactor()));
  b.rigidBody_->setAngularVelocity(toBt(b.angularVelocity_ * b.angularFactor()));
  jointsPending_ = true;
}

void PhysicsWorld::removeBody(PhysicsBody& b) {
  if (b.world_ != this) return;
  dropJointsOf(b);
  btRigidBody& rb = *b.rigidBody_;
  b.velocity_ = fromBt(rb.getLinearVelocity());
  b.angularVelocity_ = fromBt(rb.getAngularVelocity());
  untrack(b.trackIndex_);
  if (rb.isInWorld()) world_->removeRigidBody(&rb);
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
  pullOrderDirty_ = true;
  b.world_ = nullptr;
  std::vector<CollisionShape*> owned = std::move(b.owned_);
  b.owned_.clear();
  for (CollisionShape* s : owned) {
    for (const IgnorePair& p : ignores_)
      if (p.a == s || p.b == s) setIgnore(*p.a, *p.b, false);
    if (s->standalone_ || s->trackIndex_ >= 0) detachStandalone(*s);
  }
  rb.setCollisionShape(b.placeholder_.get());
  b.children_.clear();
  b.compound_.reset();
  // The colliders stay live: they go to a body further up, or become static.
  for (CollisionShape* s : owned) {
    s->body_ = nullptr;
    s->shape_.reset();
    s->world_ = nullptr;
    addShape(*s);
  }
}

void PhysicsWorld::rebuildBody(PhysicsBody& b) {
  btRigidBody& rb = *b.rigidBody_;
  if (rb.isInWorld()) world_->removeRigidBody(&rb);
  const scene::SceneObject& o = b.object();
  btTransform bodyT = toBt(o.position(), o.rotation());
  btTransform toLocal = bodyT.inverse();
  b.bakedScale_ = o.lossyScale();
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.owned_.size()));
  b.children_.clear();
  for (CollisionShape* s : b.owned_) {
    if (s->standalone_ || s->isTrigger || !s->canBeCompoundChild()) continue;
    const scene::SceneObject& so = s->object();
    math::Vec3 scale = so.lossyScale();
    if (!s->shape_ || s->bakedScale_ != scale) {
      s->shape_ = s->buildShape(scale);
      s->bakedScale_ = scale;
    }
    if (!s->shape_) continue;
    btTransform local = toLocal * toBt(so.position() + so.rotation() * (s->center * scale), so.rotation());
    compound->addChildShape(local, s->shape_.get());
    b.children_.push_back(s);
  }
  btCollisionShape* use = b.placeholder_.get();
  if (b.children_.size() == 1 && isIdentity(compound->getChildTransform(0)))
    use = b.children_.front()->shape_.get();  // one centred collider: skip the compound algorithms
  else if (!b.children_.empty())
    use = compound.get();
  rb.setCollisionShape(use);
  b.compound_ = std::move(compound);
  rb.setWorldTransform(bodyT);
  rb.setInterpolationWorldTransform(bodyT);
  rb.setFriction(b.children_.empty() ? 0.6f : b.children_.front()->dynamicFriction);
  rb.setRestitution(0.0f);
  b.applyMaterial();
  addBodyToBullet(b);
}

void PhysicsWorld::addBodyToBullet(PhysicsBody& b) {
  btRigidBody& rb = *b.rigidBody_;
  int group = btBroadphaseProxy::DefaultFilter, mask = kAll;
  if (b.children_.empty()) {
    group = 0;  // moves, touches nothing, never hit by a query
    mask = 0;
  } else if (b.kinematic_) {
    group = kKinematic;
    mask = kAll ^ kKinematic ^ kStatic;
    mask |= kSensor;
  }
  world_->addRigidBody(&rb, group, mask);
  rb.setGravity(toBt(b.useGravity_ && !b.kinematic_ ? gravity_ : math::Vec3(0.0f)));  // addRigidBody may reset it
}

void PhysicsWorld::bodySettingsChanged(PhysicsBody& b) {
  if (b.world_ != this) return;
  rebuildBody(b);
  b.rigidBody_->activate(true);
}

void PhysicsBody::applyMaterial() {
  if (!rigidBody_) return;
  btRigidBody& rb = *rigidBody_;
  rb.setLinearFactor(toBt(linearFactor()));
  rb.setAngularFactor(toBt(angularFactor()));
  rb.setDamping(bulletDamping(drag_, kDampingStep), bulletDamping(angularDrag_, kDampingStep));
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (kinematic_) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setActivationState(DISABLE_DEACTIVATION);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (!children_.empty())
      rb.getCollisionShape()->calculateLocalInertia(mass_, inertia);
    else
      inertia = btVector3(mass_ / 6.0f, mass_ / 6.0f, mass_ / 6.0f);  // a unit cube: turns, but touches nothing
    rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    rb.setMassProps(mass_, inertia);
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
  }
  rb.updateInertiaTensor();
  math::Vec3 g = world_ ? world_->gravity() : math::Vec3(0.0f, -9.81f, 0.0f);
  rb.setGravity(toBt(useGravity_ && !kinematic_ ? g : math::Vec3(0.0f)));
}

// ---- joints ----

void PhysicsWorld::addJoint(Joint& j) {
  if (j.world_) return;
  j.world_ = this;
  joints_.push_back(&j);
  jointsPending_ = true;
}

void PhysicsWorld::removeJoint(Joint& j) {
  if (j.world_ != this) return;
  if (j.constraint_) world_->removeConstraint(j.constraint_.get());
  j.constraint_.reset();
  j.bodyA_ = j.bodyB_ = nullptr;
  j.world_ = nullptr;
  joints_.erase(std::remove(joints_.begin(), joints_.end(), &j), joints_.end());
}

void PhysicsWorld::dropJointsOf(PhysicsBody& b) {
  for (Joint* j : joints_) {
    if (!j->constraint_ || (j->bodyA_ != &b && j->bodyB_ != &b)) continue;
    world_->removeConstraint(j->constraint_.get());
    j->constraint_.reset();
    j->bodyA_ = j->bodyB_ = nullptr;
    jointsPending_ = true;
  }
}

void PhysicsWorld::buildPendingJoints() {
  if (!jointsPending_) return;
  jointsPending_ = false;
  for (Joint* j : joints_) {
    if (j->constraint_) continue;
    PhysicsBody* a = nullptr;
    for (const auto& c : j->object().components())
      if (auto* b = dynamic_cast<PhysicsBody*>(c.get()); b && b->world_ == this) a = b;
    PhysicsBody* b = j->connectedBody.get();
    bool wantsBody = j->connectedBody.owner().id().generation != 0;
    if (!a || (wantsBody && (!b || b->world_ != this)) || a == b) {
      jointsPending_ = true;  // a body is missing yet: try again next step
      continue;
    }
    const scene::SceneObject& o = j->object();
    math::Vec3 axis = math::normalizedOrZero(j->jointAxis());
    if (axis == math::Vec3(0.0f)) axis = math::kForward;
    btTransform frameA(shortestArcQuat(btVector3(0, 0, 1), toBt(axis)), toBt(j->anchor * o.lossyScale()));
    btTransform world = a->rigidBody_->getWorldTransform() * frameA;
    btTransform frameB = b ? b->rigidBody_->getWorldTransform().inverse() * world : world;
    j->constraint_ = j->buildConstraint(*a->rigidBody_, b ? b->rigidBody_.get() : nullptr, frameA, frameB);
    if (!j->constraint_) continue;
    world_->addConstraint(j->constraint_.get(), true);
    j->bodyA_ = a;
    j->bodyB_ = b;
    a->rigidBody_->activate(true);
    if (b) b->rigidBody_->activate(true);
  }
}

// ---- transforms ----

void PhysicsWorld::applyTracked(Tracked& t) {
  if (t.shape) {
    CollisionShape& s = *t.shape;
    if (!s.standalone_) return;
    if (t.scale != s.bakedScale_) {
      if (auto fresh = s.buildShape(t.scale)) {
        s.standalone_->setCollisionShape(fresh.get());
        s.shape_ = std::move(fresh);
      }
      s.bakedScale_ = t.scale;
    }
    s.standalone_->setWorldTransform(toBt(t.position + t.rotation * (s.center * t.scale), t.rotation));
    if (s.standalone_->getBroadphaseHandle()) world_->updateSingleAabb(s.standalone_.get());
  } else if (t.body) {
    PhysicsBody& b = *t.body;
    if (t.scale != b.bakedScale_) {
      rebuildBody(b);
      return;
    }
    btRigidBody& rb = *b.rigidBody_;
    btTransform x = toBt(t.position, t.rotation);
    const btTransform& now = rb.getWorldTransform();
    if (!b.kinematic_ && (now.getOrigin() - x.getOrigin()).length2() < 1e-12f &&
        std::abs(now.getRotation().dot(x.getRotation())) > 1.0f - 1e-7f)
      return;  // where Bullet has it already (a child body its parent's move carried along)
    rb.setWorldTransform(x);
    if (!b.kinematic_) {
      rb.setInterpolationWorldTransform(x);  // a teleport, not a sweep
      rb.activate(true);
    }
    if (rb.getBroadphaseHandle()) world_->updateSingleAabb(&rb);
  }
}

void PhysicsWorld::syncTransforms() const {
  const_cast<PhysicsWorld*>(this)->syncNow();  // queries are const to callers; syncing changes nothing they see
}

void PhysicsWorld::syncNow() {
  // Nothing in the process wrote a transform since the last look: nothing can have moved.
  const uint64_t writes = runtime_ ? runtime_->transformWrites() : 0;
  if (runtime_ && pulledNodes_.empty() && writes == seenTransformWrites_) return;
  seenTransformWrites_ = writes;
  // Pass 1: every watched object once, leaves first, comparing local values only.
  bool any = !pulledNodes_.empty();
  ++pollEpoch_;
  for (const Tracked& t : tracked_) {
    int n = t.node;
    while (n >= 0 && nodes_[n].visited != pollEpoch_) {
      nodes_[n].visited = pollEpoch_;
      scene::SceneObject* o = nodes_[n].object;
      if (o->parent() != nodes_[n].parent) {
        // Re-parented: watch the new ancestors; the old ones may be gone, so never read them.
        int old = nodes_[n].parentNode;
        int fresh = o->parent() ? acquireNode(*o->parent()) : -1;
        nodes_[n].parentNode = fresh;
        nodes_[n].parent = o->parent();
        releaseNode(old);
        nodes_[n].dirty = true;
        nodes_[n].capture();
        pullOrderDirty_ = true;
        any = true;
      } else if (nodes_[n].moved()) {
        nodes_[n].dirty = true;
        nodes_[n].capture();
        any = true;
      } else {
        nodes_[n].dirty = false;
      }
      n = nodes_[n].parentNode;
    }
  }
  if (!any) return;
  // Pass 2: push what moved. A body the step moved stays where Bullet has it; what hangs below follows.
  for (size_t i = 0; i < tracked_.size(); ++i) {
    Tracked& t = tracked_[i];
    const Node& own = nodes_[t.node];
    bool move = own.dirty;
    for (int a = own.parentNode; a >= 0 && !move; a = nodes_[a].parentNode) move = nodes_[a].dirty || nodes_[a].pulled;
    if (!move) continue;
    t.capture();
    applyTracked(t);
  }
  for (int n : pulledNodes_) nodes_[n].pulled = false;
  pulledNodes_.clear();
}

void PhysicsWorld::pullBodies() {
  if (pullOrderDirty_) {
    pullOrder_.clear();
    for (PhysicsBody* b : bodies_) {
      b->depth_ = depthOf(b->object());
      if (!b->kinematic_) pullOrder_.push_back(b);
    }
    std::stable_sort(pullOrder_.begin(), pullOrder_.end(), [](const PhysicsBody* x, const PhysicsBody* y) { return x->depth_ < y->depth_; });
    pullOrderDirty_ = false;
  }
  for (PhysicsBody* b : pullOrder_) {
    const btRigidBody& rb = *b->rigidBody_;
    if (!rb.isActive()) continue;
    const btTransform& x = rb.getWorldTransform();
    scene::SceneObject& o = b->object();
    o.setPosition(fromBt(x.getOrigin()));
    o.setRotation(fromBt(x.getRotation()));
  }
  // After all of them: a child's local values depend on its parent's new pose.
  for (PhysicsBody* b : pullOrder_) {
    if (b->trackIndex_ < 0 || !b->rigidBody_->isActive()) continue;
    Tracked& t = tracked_[b->trackIndex_];
    t.capture();
    Node& n = nodes_[t.node];
    n.capture();
    if (!n.pulled) {
      n.pulled = true;
      pulledNodes_.push_back(t.node);
    }
  }
}

void PhysicsWorld::setGravity(math::Vec3 g) {
  gravity_ = g;
  world_->setGravity(toBt(g));
  for (PhysicsBody* b : bodies_) {
    if (!b->useGravity_ || b->kinematic_) continue;
    b->rigidBody_->setGravity(toBt(g));
    b->rigidBody_->activate(true);
  }
}

// ---- ignore pairs ----

btCollisionObject* PhysicsWorld::collisionObjectOf(const CollisionShape& s) const {
  if (s.standalone_) return s.standalone_.get();
  if (s.body_ && s.body_->rigidBody_ &&
      std::find(s.body_->children_.begin(), s.body_->children_.end(), &s) != s.body_->children_.end())
    return s.body_->rigidBody_.get();
  return nullptr;
}

void PhysicsWorld::setIgnore(const CollisionShape& a, const CollisionShape& b, bool ignore) {
  btCollisionObject* x = collisionObjectOf(a);
  btCollisionObject* y = collisionObjectOf(b);
  if (!x || !y || x == y) return;
  x->setIgnoreCollisionCheck(y, ignore);
  y->setIgnoreCollisionCheck(x, ignore);
  if (ignore && x->getBroadphaseHandle() && y->getBroadphaseHandle())
    broadphase_->getOverlappingPairCache()->removeOverlappingPair(x->getBroadphaseHandle(), y->getBroadphaseHandle(), dispatcher_.get());
}

void PhysicsWorld::applyIgnores(const CollisionShape& s) {
  for (const IgnorePair& p : ignores_)
    if (p.a == &s || p.b == &s) setIgnore(*p.a, *p.b, true);
}

void PhysicsWorld::ignoreCollision(CollisionShape& a, CollisionShape& b, bool ignore) {
  if (&a == &b) return;
  auto it = std::find_if(ignores_.begin(), ignores_.end(),
                         [&](const IgnorePair& p) { return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a); });
  if (ignore == (it != ignores_.end())) return;
  if (ignore) {
    ignores_.push_back({&a, &b});
    setIgnore(a, b, true);
  } else {
    ignores_.erase(it);
    setIgnore(a, b, false);
  }
}

// ---- queries ----

CollisionShape* PhysicsWorld::shapeAt(const btCollisionObject* object, int childIndex) const {
  if (!object) return nullptr;
  if (object->getUserIndex() == kShapeTag) return static_cast<CollisionShape*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyTag) return nullptr;
  const auto* b = static_cast<const PhysicsBody*>(object->getUserPointer());
  if (b->children_.empty()) return nullptr;
  if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->children_.size()) return b->children_[childIndex];
  return b->children_.front();
}

HitRecord PhysicsWorld::makeHit(CollisionShape* shape, const math::Vec3& point, const math::Vec3& normal, float distance) const {
  HitRecord h;
  if (!shape) return h;
  h.point = point;
  h.normal = math::normalizedOrZero(normal);
  h.distance = distance;
  h.collider = shape;
  h.colliderObjectRef = shape->object().ref();
  h.objectRef = shape->body_ ? shape->body_->object().ref() : h.colliderObjectRef;
  return h;
}

HitRecord PhysicsWorld::rayCast(math::Vec3 origin, math::Vec3 direction, float maxDistance) const {
  float len = glm::length(direction);
  if (!finite(origin) || !finite(direction) || len <= 1e-12f || !(maxDistance >= 0.0f)) return {};
  if (autoSync_) syncTransforms();
  float reach = std::min(maxDistance, kFarRay);
  btVector3 from = toBt(origin), to = toBt(origin + direction * (reach / len));
  ClosestRay cb(from, to);
  world_->rayTest(from, to, cb);
  if (!cb.hasHit()) return {};
  return makeHit(shapeAt(cb.m_collisionObject, cb.childIndex), fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld),
                 cb.m_closestHitFraction * reach);
}

std::vector<HitRecord> PhysicsWorld::rayCastAll(math::Vec3 origin, math::Vec3 direction, float maxDistance) const {
  std::vector<HitRecord> out;
  float len = glm::length(direction);
  if (!finite(origin) || !finite(direction) || len <= 1e-12f || !(maxDistance >= 0.0f)) return out;
  if (autoSync_) syncTransforms();
  float reach = std::min(maxDistance, kFarRay);
  math::Vec3 d = direction / len;
  btVector3 from = toBt(origin), to = toBt(origin + d * reach);
  AllRay cb;
  world_->rayTest(from, to, cb);
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const RayHitRaw& x, const RayHitRaw& y) { return x.fraction < y.fraction; });
  for (const RayHitRaw& r : cb.hits) {
    HitRecord h = makeHit(shapeAt(r.object, r.childIndex), origin + d * (r.fraction * reach), fromBt(r.normal), r.fraction * reach);
    if (h.collider) out.push_back(h);
  }
  return out;
}

HitRecord PhysicsWorld::lineCast(math::Vec3 from, math::Vec3 to) const {
  return rayCast(from, to - from, glm::length(to - from));
}

HitRecord PhysicsWorld::sphereCast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance) const {
  if (!(radius > 0.0f)) return rayCast(origin, direction, maxDistance);
  float len = glm::length(direction);
  if (!finite(origin) || !finite(direction) || !std::isfinite(radius) || len <= 1e-12f || !(maxDistance >= 0.0f)) return {};
  if (autoSync_) syncTransforms();
  float reach = std::min(maxDistance, kFarRay);
  math::Vec3 end = origin + direction * (reach / len);
  btSphereShape sphere(radius);
  btTransform a(btQuaternion::getIdentity(), toBt(origin)), b(btQuaternion::getIdentity(), toBt(end));
  ClosestSweep cb(a.getOrigin(), b.getOrigin());
  world_->convexSweepTest(&sphere, a, b, cb, 0.0f);
  if (!cb.hasHit()) return {};
  return makeHit(shapeAt(cb.m_hitCollisionObject, cb.childIndex), fromBt(cb.m_hitPointWorld), fromBt(cb.m_hitNormalWorld),
                 cb.m_closestHitFraction * reach);
}

std::vector<CollisionShape*> PhysicsWorld::overlapSphere(math::Vec3 centre, float radius) const {
  std::vector<CollisionShape*> out;
  if (!finite(centre) || !(radius > 0.0f) || !std::isfinite(radius)) return out;
  if (autoSync_) syncTransforms();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  Overlap cb;
  cb.probe = &probe;
  world_->contactTest(&probe, cb);
  for (const auto& [object, index] : cb.found) {
    CollisionShape* s = shapeAt(object, index);
    if (s && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

// ---- the step ----

void PhysicsWorld::physicsStep(scene::SceneRuntime&, float step) {
  syncTransforms();  // always: the step must start from what code wrote
  buildPendingJoints();
  for (PhysicsBody* b : bodies_) b->preStepVelocity_ = fromBt(b->rigidBody_->getLinearVelocity());
  world_->stepSimulation(step, 0);
  pullBodies();
  collectContacts();
}

namespace {

bool wants(const scene::SceneObject* o, uint32_t hook) {
  if (!o) return false;
  for (const auto& c : o->components())
    if ((c->classInfo().hooks & hook) && c->isActiveAndEnabled()) return true;
  return false;
}

// Calls `f` on each live behaviour of `o` with `hook`; by index, as hooks may add components.
template <class F>
void forBehaviours(scene::SceneObject* o, uint32_t hook, F&& f) {
  if (!o) return;
  for (size_t i = 0; i < o->components().size(); ++i) {
    scene::Component* c = o->components()[i].get();
    if (!(c->classInfo().hooks & hook) || !c->isActiveAndEnabled()) continue;
    f(static_cast<scene::Behaviour&>(*c));
  }
}

}  // namespace

void PhysicsWorld::collectContacts() {
  std::vector<Pair>& next = nextPairs_;
  auto& nextIndex = nextPairIndex_;
  next.clear();
  nextIndex.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
    const int n = manifold->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& pt = manifold->getContactPoint(k);
      if (pt.getDistance() > kTouchDistance) continue;
      CollisionShape* s0 = shapeAt(o0, pt.m_index0);
      CollisionShape* s1 = shapeAt(o1, pt.m_index1);
      if (!s0 || !s1 || s0 == s1) continue;
      auto [it, fresh] = nextIndex.try_emplace(canonicalKey<PairKey>(s0, s1), next.size());
      if (!fresh) continue;
      Pair& p = next.emplace_back();
      p.a = s0;
      p.b = s1;
      p.bodyA = s0->body_;
      p.bodyB = s1->body_;
      p.trigger = s0->isTrigger || s1->isTrigger;
      p.manifold = manifold;
    }
  }

  for (const Pair& p : pairs_) p.a->contactCount_ = p.b->contactCount_ = 0;
  for (const Pair& p : next) {
    ++p.a->contactCount_;
    ++p.b->contactCount_;
  }

  // Events go out after the lists are settled: hooks may add, remove or move anything. Only
  // pairs with a listener on either side pay for handles, velocities and points.
  struct Event {
    Pair pair;
    int phase;  // 0 enter, 1 stay, 2 exit
  };
  std::vector<Event> events;
  auto interested = [](const Pair& p) {
    uint32_t hook = p.trigger ? scene::kHookTrigger : scene::kHookContact;
    return wants(&p.a->object(), hook) || (p.bodyA && wants(&p.bodyA->object(), hook)) || wants(&p.b->object(), hook) ||
           (p.bodyB && wants(&p.bodyB->object(), hook));
  };
  for (Pair& p : pairs_) {
    if (nextIndex.count(canonicalKey<PairKey>(p.a, p.b)) || !interested(p)) continue;
    p.manifold = nullptr;  // last step's: may be gone
    fillDetails(p);
    events.push_back({p, 2});
  }
  for (Pair& p : next) {
    if (!interested(p)) continue;
    fillDetails(p);
    events.push_back({p, pairIndex_.count(canonicalKey<PairKey>(p.a, p.b)) ? 1 : 0});
  }
  std::swap(pairs_, next);
  std::swap(pairIndex_, nextIndex);

  for (const Event& e : events) {
    // A shape that left during an earlier hook has had its exit delivered already.
    if (e.phase != 2 && (e.pair.a->world_ != this || e.pair.b->world_ != this)) continue;
    deliver(e.pair, e.phase);
  }
}

void PhysicsWorld::fillDetails(Pair& p) const {
  p.colliderA = p.a->object().ref();
  p.colliderB = p.b->object().ref();
  p.objectA = p.bodyA ? p.bodyA->object().ref() : p.colliderA;
  p.objectB = p.bodyB ? p.bodyB->object().ref() : p.colliderB;
  math::Vec3 va = p.bodyA ? p.bodyA->preStepVelocity_ : math::Vec3(0.0f);
  math::Vec3 vb = p.bodyB ? p.bodyB->preStepVelocity_ : math::Vec3(0.0f);
  p.relativeVelocity = va - vb;
  p.points.clear();
  if (p.trigger || !p.manifold) return;
  const btCollisionObject* o0 = p.manifold->getBody0();
  const btCollisionObject* o1 = p.manifold->getBody1();
  for (int k = 0; k < p.manifold->getNumContacts(); ++k) {
    const btManifoldPoint& pt = p.manifold->getContactPoint(k);
    if (pt.getDistance() > kTouchDistance) continue;
    CollisionShape* s0 = shapeAt(o0, pt.m_index0);
    CollisionShape* s1 = shapeAt(o1, pt.m_index1);
    math::Vec3 normal = fromBt(pt.m_normalWorldOnB);  // from o1 towards o0
    if (s0 == p.b && s1 == p.a)
      normal = -normal;
    else if (s0 != p.a || s1 != p.b)
      continue;
    p.points.push_back({fromBt(pt.m_positionWorldOnB), normal, pt.getDistance()});
  }
}

void PhysicsWorld::deliver(const Pair& p, int phase) const {
  if (p.trigger) {
    auto side = [&](const scene::ObjectRef& collider, const scene::ObjectRef& object, CollisionShape& other) {
      auto call = [&](scene::Behaviour& b) {
        if (phase == 0)
          b.triggerEnter(other);
        else if (phase == 1)
          b.triggerStay(other);
        else
          b.triggerExit(other);
      };
      scene::SceneObject* c = collider.get();
      scene::SceneObject* o = object.get();
      forBehaviours(c, scene::kHookTrigger, call);
      if (o != c) forBehaviours(o, scene::kHookTrigger, call);
    };
    side(p.colliderA, p.objectA, *p.b);
    side(p.colliderB, p.objectB, *p.a);
    return;
  }
  auto side = [&](const scene::ObjectRef& collider, const scene::ObjectRef& object, const scene::Contact& contact) {
    auto call = [&](scene::Behaviour& b) {
      if (phase == 0)
        b.contactEnter(contact);
      else if (phase == 1)
        b.contactStay(contact);
      else
        b.contactExit(contact);
    };
    scene::SceneObject* c = collider.get();
    scene::SceneObject* o = object.get();
    forBehaviours(c, scene::kHookContact, call);
    if (o != c) forBehaviours(o, scene::kHookContact, call);
  };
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
    cb.relativeVelocity = -p.relativeVelocity;
    cb.points = p.points;
    for (auto& pt : cb.points) pt.normal = -pt.normal;
    side(p.colliderB, p.objectB, cb);
  }
}

}  // namespace hw::physics
