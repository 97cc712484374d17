/*
 * Keeps a Bullet world in step with scene components: colliders, bodies and joints enter and leave
 * here, and poses flow both ways. A collider becomes either a compound child of the nearest body
 * above it or a standalone collision object, and joints wait in a list until their bodies exist.
 * sync pushes moves made by code into Bullet, using a reference-counted node for each tracked
 * object and its ancestors. pullBodies writes simulated poses back and marks their nodes for the
 * next sync. Ignore pairs are kept apart from Bullet's own lists, so they survive when a collision
 * object is replaced.
 */
#include "platform/physics/body_set.h"

#include "platform/physics/box_shape.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>

namespace hw::physics {

namespace {

// A static collider moved by code gets bounds this much larger all round (metres): a pedestrian
// walking a few centimetres a frame then updates the broadphase every dozen frames, not every
// frame. Bodies near it may pair with it a little early; contacts still need real touching.
constexpr float kMovedStaticSlack = 1.0f;

// Decides whether a lone collider can stand in for its body without a compound. The limits are an
// offset below 1e-6, compared as a square, and a turn below about a thousandth of a radian; the
// absolute value is needed because q and -q are the same rotation.
bool isIdentity(const btTransform& x) {
  return x.getOrigin().length2() < 1e-12f && std::abs(x.getRotation().w()) > 1.0f - 1e-7f;
}

int depthOf(const scene::SceneObject& o) {
  int d = 0;
  for (const scene::SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

// Stores world values, while Node::capture stores local ones: a parent's move changes the former
// and leaves the latter alone.
void BodySet::Tracked::capture() {
  position = object->position();
  rotation = object->rotation();
  scale = object->lossyScale();
}

void BodySet::Node::capture() {
  localPosition = object->localPosition();
  localRotation = object->localRotation();
  localScale = object->localScale();
}

bool BodySet::Node::moved() const {
  return object->localPosition() != localPosition || object->localRotation() != localRotation || object->localScale() != localScale;
}

BodySet::BodySet(PhysicsWorld& owner, BulletWorld& bullet) : owner_(owner), bullet_(bullet) {}

// Shapes come last: removeBody hands a body's colliders back through addShape, and those that
// become standalone can only then be listed.
BodySet::~BodySet() {
  removeJointsAndBodies();
  for (CollisionShape* s : standaloneShapes()) removeShape(*s);
}

// Walks copies, because removeJoint and removeBody erase from the lists being walked.
void BodySet::removeJointsAndBodies() {
  for (Joint* j : std::vector<Joint*>(joints_)) removeJoint(*j);
  for (PhysicsBody* b : std::vector<PhysicsBody*>(bodies_)) removeBody(*b);
}

std::vector<CollisionShape*> BodySet::standaloneShapes() const {
  std::vector<CollisionShape*> out;
  for (const Tracked& t : tracked_)
    if (t.shape) out.push_back(t.shape);
  return out;
}

// standalone_ has to be set when this is asked, which is why noteStaticChange runs after a shape
// is attached and before detaching resets the object.
bool BodySet::isBakeable(const CollisionShape& s) {
  return s.standalone_ && !s.body_ && !s.isTrigger && dynamic_cast<const BoxShape*>(&s) != nullptr;
}

void BodySet::moveStaticBounds(btCollisionObject& co) {
  btVector3 lo, hi;
  co.getCollisionShape()->getAabb(co.getWorldTransform(), lo, hi);
  // The same margin Bullet adds when it computes an object's bounds itself, so near contacts are
  // still found.
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= threshold;
  hi += threshold;
  btBroadphaseProxy* proxy = co.getBroadphaseHandle();
  const btVector3 &was = proxy->m_aabbMin, &wasHi = proxy->m_aabbMax;
  if (lo.x() >= was.x() && lo.y() >= was.y() && lo.z() >= was.z() && hi.x() <= wasHi.x() && hi.y() <= wasHi.y() && hi.z() <= wasHi.z())
    return;  // still inside the bounds it was given last time
  // Margin aside, a box reaching from x = 0 to 1 is entered as -1 to 2, so it can shift by up to 1
  // before the early return above stops applying.
  const btVector3 slack(kMovedStaticSlack, kMovedStaticSlack, kMovedStaticSlack);
  bullet_.broadphase.setAabb(proxy, lo - slack, hi + slack, &bullet_.dispatcher);
}

// Rebuilding the broadphase trees is costly, so it happens only if a bakeable collider was added,
// moved or removed since the last call; several changes in between cost one rebuild.
void BodySet::settleStaticTree() {
  if (treeRevision_ == staticRevision_) return;
  bullet_.broadphase.optimize();
  treeRevision_ = staticRevision_;
}

void BodySet::noteStaticChange(const CollisionShape& s) {
  if (isBakeable(s)) ++staticRevision_;
}

// The user index tells which type the user pointer holds, so it is checked before each cast. For a
// body, childIndex selects from children_, which has the compound's order; an index out of range,
// say -1, gives the first child.
CollisionShape* BodySet::shapeAt(const btCollisionObject* object, int childIndex) {
  if (!object) return nullptr;
  if (object->getUserIndex() == kShapeTag) return static_cast<CollisionShape*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyTag) return nullptr;
  const auto* b = static_cast<const PhysicsBody*>(object->getUserPointer());
  if (b->children_.empty()) return nullptr;
  if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->children_.size()) return b->children_[childIndex];
  return b->children_.front();
}

// The nearest body wins, starting with the shape's own object; bodies that are not in this world
// are passed over.
PhysicsBody* BodySet::findOwnerBody(const CollisionShape& shape) const {
  for (const scene::SceneObject* o = &shape.object(); o; o = o->parent())
    for (const auto& c : o->components())
      if (auto* b = dynamic_cast<PhysicsBody*>(c.get()); b && b->world_ == &owner_) return b;
  return nullptr;
}

// A node holds one reference on its parent's node, so taking an existing node raises only its own
// count. Two colliders on one object give its node 2 references but add just 1 to the parent's.
int BodySet::acquireNode(scene::SceneObject& object) {
  auto it = nodeOf_.find(&object);
  if (it != nodeOf_.end()) {
    ++nodes_[it->second].refs;
    return it->second;
  }
  // Runs before a slot is chosen, since the recursion can grow nodes_ and use up free slots; a
  // reference into nodes_ taken earlier could dangle.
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
  object.watchMoves();
  nodeOf_[&object] = index;
  return index;
}

// Goes up only while counts reach zero, as a freed node gives back its one reference on its
// parent. n.object serves just as a map key here and is not read through.
void BodySet::releaseNode(int index) {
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

void BodySet::track(CollisionShape* shape, PhysicsBody* body, scene::SceneObject& object) {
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

// index is the owner's own trackIndex_, passed by reference so that it ends at -1 and a second
// call does nothing. The last entry fills the gap: with five entries, removing entry 1 moves entry
// 4 there and sets its owner's index to 1.
void BodySet::untrack(int& index) {
  if (index < 0) return;
  size_t i = static_cast<size_t>(index);
  releaseNode(tracked_[i].node);
  if (tracked_[i].held) --held_;
  if (i + 1 != tracked_.size()) {
    tracked_[i] = tracked_.back();
    if (tracked_[i].shape) tracked_[i].shape->trackIndex_ = index;
    if (tracked_[i].body) tracked_[i].body->trackIndex_ = index;
  }
  tracked_.pop_back();
  index = -1;
}

// Triggers and shapes that cannot join a compound stay separate objects even under a body, though
// owned_ lists them too. Ignores are applied last because they need the collision object in place.
void BodySet::addShape(CollisionShape& s) {
  if (s.world_) return;
  s.world_ = &owner_;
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

void BodySet::attachStandalone(CollisionShape& s) {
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
  // Bullet makes a pair only if each side's group is in the other's mask. Static colliders leave
  // out static and kinematic ones, since contacts between things that cannot be pushed would
  // change nothing.
  int group = kStaticGroup, mask = kAllGroups ^ kStaticGroup ^ kKinematicGroup;
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (s.isTrigger) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (s.body_) {
      // Follows a moving body: may touch static geometry too, and must never fall asleep.
      flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
      group = kSensorGroup;
      mask = kAllGroups;
      co->setActivationState(DISABLE_DEACTIVATION);
    } else {
      // The added sensor bit lets kinematic bodies, whose mask lacks the static group, still meet
      // this trigger.
      group = kStaticGroup | kSensorGroup;
      mask = kAllGroups ^ kStaticGroup;
    }
  }
  co->setCollisionFlags(flags);
  // Nothing moves a static collider but code, which updates its bounds: Bullet need not look at
  // it each step. A sleeping collider still touches awake bodies.
  if (flags & btCollisionObject::CF_STATIC_OBJECT) co->setActivationState(ISLAND_SLEEPING);
  // Keeps the collider from meeting the body it belongs to. Both directions are set because each
  // object holds its own ignore list.
  if (s.body_ && s.body_->rigidBody_) {
    co->setIgnoreCollisionCheck(s.body_->rigidBody_.get(), true);
    s.body_->rigidBody_->setIgnoreCollisionCheck(co.get(), true);
  }
  s.standalone_ = std::move(co);
  // The order matters: applyTracked needs the index from track and, with no broadphase proxy yet,
  // only sets the pose; addCollisionObject then computes the bounds from that pose.
  track(&s, nullptr, o);
  applyTracked(tracked_[s.trackIndex_]);
  bullet_.world.addCollisionObject(s.standalone_.get(), group, mask);
  noteStaticChange(s);
}

void BodySet::detachStandalone(CollisionShape& s) {
  untrack(s.trackIndex_);
  if (!s.standalone_) return;
  // Undone while the object still exists, or the others would keep pointers to it in their ignore
  // lists. ignores_ itself is unchanged, so adding the shape again restores the pairs.
  for (const IgnorePair& p : ignores_)
    if (p.a == &s || p.b == &s) setIgnore(*p.a, *p.b, false);
  if (s.body_ && s.body_->rigidBody_) s.body_->rigidBody_->setIgnoreCollisionCheck(s.standalone_.get(), false);
  noteStaticChange(s);
  bullet_.world.removeCollisionObject(s.standalone_.get());
  s.standalone_.reset();
}

void BodySet::detachFromBody(CollisionShape& s) {
  PhysicsBody* b = s.body_;
  // Must precede the rebuild: once the shape has left children_, collisionObjectOf no longer finds
  // its rigid body.
  for (const IgnorePair& p : ignores_)
    if (p.a == &s || p.b == &s) setIgnore(*p.a, *p.b, false);
  b->owned_.erase(std::remove(b->owned_.begin(), b->owned_.end(), &s), b->owned_.end());
  s.body_ = nullptr;
  rebuildBody(*b);  // the compound stops pointing at this shape before it is freed
}

void BodySet::removeShape(CollisionShape& s) {
  if (s.world_ != &owner_) return;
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
}

// Drops the pairs for good, so none points at a destroyed shape. It has to follow removeShape,
// which still needs them to clear Bullet's side.
void BodySet::forgetShape(CollisionShape& s) {
  ignores_.erase(std::remove_if(ignores_.begin(), ignores_.end(), [&](const IgnorePair& p) { return p.a == &s || p.b == &s; }),
                 ignores_.end());
}

void BodySet::addBody(PhysicsBody& b) {
  if (b.world_) return;
  b.world_ = &owner_;
  // The rigid body outlives removeBody and is reused. The small sphere gives Bullet a shape to
  // hold while the body has no colliders; filterOf then keeps it from touching anything.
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
    // Passes over colliders that have a nearer body than b; they stay with it.
    if (s->world_ != &owner_ || s->body_ == &b || findOwnerBody(*s) != &b) continue;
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
  // Old owners go first: their compounds must let go of the claimed shapes before b's rebuild,
  // which may replace a shape baked at another scale.
  for (PhysicsBody* old : losers) rebuildBody(*old);
  rebuildBody(b);
  for (CollisionShape* s : claimed) {
    if (!s->canBeCompoundChild() || s->isTrigger) attachStandalone(*s);
    applyIgnores(*s);
  }
  track(nullptr, &b, b.object());
  // These fields may hold what removeBody saved, so a body taken out and added again keeps its
  // motion.
  b.rigidBody_->setLinearVelocity(toBt(b.velocity_ * b.linearFactor()));
  b.rigidBody_->setAngularVelocity(toBt(b.angularVelocity_ * b.angularFactor()));
  jointsPending_ = true;
}

void BodySet::removeBody(PhysicsBody& b) {
  if (b.world_ != &owner_) return;
  // Constraints refer to the rigid body, so they go before it leaves the world.
  dropJointsOf(b);
  btRigidBody& rb = *b.rigidBody_;
  b.velocity_ = fromBt(rb.getLinearVelocity());
  b.angularVelocity_ = fromBt(rb.getAngularVelocity());
  untrack(b.trackIndex_);
  if (rb.isInWorld()) bullet_.world.removeRigidBody(&rb);
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
  pullOrderDirty_ = true;
  // Cleared before the colliders are added again below, so that findOwnerBody passes this body
  // over.
  b.world_ = nullptr;
  std::vector<CollisionShape*> owned = std::move(b.owned_);
  b.owned_.clear();
  for (CollisionShape* s : owned) {
    for (const IgnorePair& p : ignores_)
      if (p.a == s || p.b == s) setIgnore(*p.a, *p.b, false);
    if (s->standalone_ || s->trackIndex_ >= 0) detachStandalone(*s);
  }
  // The rigid body stays alive, so it is put on the placeholder before the compound is freed.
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

// The body is out of the Bullet world while its shape changes, then goes back in with its current
// filter and gravity. The pose is taken from the scene object, not from Bullet.
void BodySet::rebuildBody(PhysicsBody& b) {
  btRigidBody& rb = *b.rigidBody_;
  if (rb.isInWorld()) bullet_.world.removeRigidBody(&rb);
  const scene::SceneObject& o = b.object();
  btTransform bodyT = toBt(o.position(), o.rotation());
  btTransform toLocal = bodyT.inverse();
  b.bakedScale_ = o.lossyScale();
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.owned_.size()));
  b.children_.clear();
  for (CollisionShape* s : b.owned_) {
    // Whatever is skipped here or below stays out of both the compound and children_, which keeps
    // their indices equal; shapeAt relies on that.
    if (s->standalone_ || s->isTrigger || !s->canBeCompoundChild()) continue;
    const scene::SceneObject& so = s->object();
    math::Vec3 scale = so.lossyScale();
    if (!s->shape_ || s->bakedScale_ != scale) {
      s->shape_ = s->buildShape(scale);
      s->bakedScale_ = scale;
    }
    if (!s->shape_) continue;
    // Takes the centre to world space, then into the body's frame. Without rotations, a collider
    // at (3,0,0) with scale 2 and centre (0,1,0) lies at (3,2,0); for a body at (1,0,0) that is
    // (2,2,0).
    btTransform local = toLocal * toBt(so.position() + so.rotation() * (s->center * scale), so.rotation());
    compound->addChildShape(local, s->shape_.get());
    b.children_.push_back(s);
  }
  btCollisionShape* use = b.placeholder_.get();
  if (b.children_.size() == 1 && isIdentity(compound->getChildTransform(0)))
    use = b.children_.front()->shape_.get();  // one centred collider: skip the compound algorithms
  else if (!b.children_.empty())
    use = compound.get();
  // Switched before compound_ is replaced, since the old compound is freed on the next line.
  rb.setCollisionShape(use);
  b.compound_ = std::move(compound);
  rb.setWorldTransform(bodyT);
  rb.setInterpolationWorldTransform(bodyT);
  rb.setFriction(b.children_.empty() ? 0.6f : b.children_.front()->dynamicFriction);
  rb.setRestitution(0.0f);
  b.applyMaterial();
  addBodyToBullet(b);
}

// The cases are tried in order, so a kinematic body with joints keeps the kinematic group.
void BodySet::filterOf(const PhysicsBody& b, int& group, int& mask) {
  group = btBroadphaseProxy::DefaultFilter;
  mask = kAllGroups;
  if (b.children_.empty()) {
    group = 0;  // moves, touches nothing, never hit by a query
    mask = 0;
  } else if (b.kinematic_) {
    group = kKinematicGroup;
    mask = kAllGroups ^ kKinematicGroup ^ kStaticGroup;
    mask |= kSensorGroup;
    if (b.rarePush_) mask &= ~kJointedGroup;
  } else if (b.joints_ > 0) {
    group = kJointedGroup;
  }
}

void BodySet::refilter(PhysicsBody& b) {
  if (b.world_ != &owner_) return;
  btBroadphaseProxy* proxy = b.rigidBody_->getBroadphaseHandle();
  if (!proxy) return;
  int group = 0, mask = 0;
  filterOf(b, group, mask);
  if (proxy->m_collisionFilterGroup == group && proxy->m_collisionFilterMask == mask) return;
  // Pairs are filtered when they are made: one already there lasts until the two part, and one
  // the new filter allows is made once either leaf moves. Made anew here, every pair of the body
  // would come in another order and the whole step's solution with it.
  proxy->m_collisionFilterGroup = group;
  proxy->m_collisionFilterMask = mask;
}

// Only a change between none and some matters to filterOf: going from 0 to 1 joint refilters,
// going from 1 to 2 does not.
void BodySet::noteJointed(PhysicsBody& b, int change) {
  const bool before = b.joints_ > 0;
  b.joints_ += change;
  if ((b.joints_ > 0) != before) refilter(b);
}

void BodySet::addBodyToBullet(PhysicsBody& b) {
  btRigidBody& rb = *b.rigidBody_;
  int group = 0, mask = 0;
  filterOf(b, group, mask);
  bullet_.world.addRigidBody(&rb, group, mask);
  rb.setGravity(toBt(b.useGravity_ && !b.kinematic_ ? owner_.gravity() : math::Vec3(0.0f)));  // addRigidBody may reset it
}

void BodySet::bodySettingsChanged(PhysicsBody& b) {
  if (b.world_ != &owner_) return;
  rebuildBody(b);
  b.rigidBody_->activate(true);
}

void BodySet::addJoint(Joint& j) {
  if (j.world_) return;
  j.world_ = &owner_;
  joints_.push_back(&j);
  jointsPending_ = true;
}

// Bullet lets go of the constraint before it is freed, and the joint counts drop while bodyA_ and
// bodyB_ are still known.
void BodySet::dropConstraint(Joint& j) {
  bullet_.world.removeConstraint(j.constraint_.get());
  j.constraint_.reset();
  if (j.bodyA_) noteJointed(*j.bodyA_, -1);
  if (j.bodyB_) noteJointed(*j.bodyB_, -1);
  j.bodyA_ = j.bodyB_ = nullptr;
}

void BodySet::removeJoint(Joint& j) {
  if (j.world_ != &owner_) return;
  if (j.constraint_) dropConstraint(j);
  j.world_ = nullptr;
  joints_.erase(std::remove(joints_.begin(), joints_.end(), &j), joints_.end());
}

// The joints stay listed and pending, so they are built again if the body returns.
void BodySet::dropJointsOf(PhysicsBody& b) {
  for (Joint* j : joints_) {
    if (!j->constraint_ || (j->bodyA_ != &b && j->bodyB_ != &b)) continue;
    dropConstraint(*j);
    jointsPending_ = true;
  }
}

void BodySet::buildPendingJoints() {
  if (!jointsPending_) return;
  jointsPending_ = false;
  for (Joint* j : joints_) {
    if (j->constraint_) continue;
    PhysicsBody* a = nullptr;
    for (const auto& c : j->object().components())
      if (auto* b = dynamic_cast<PhysicsBody*>(c.get()); b && b->world_ == &owner_) a = b;
    PhysicsBody* b = j->connectedBody.get();
    // Tells a joint fixed to the world, where no body was set, from one whose body is set but
    // cannot be found now; the latter waits instead of being pinned to the world.
    bool wantsBody = j->connectedBody.owner().id().generation != 0;
    if (!a || (wantsBody && (!b || b->world_ != &owner_)) || a == b) {
      jointsPending_ = true;  // a body is missing yet: try again next step
      continue;
    }
    const scene::SceneObject& o = j->object();
    math::Vec3 axis = math::normalizedOrZero(j->jointAxis());
    if (axis == math::Vec3(0.0f)) axis = math::kForward;
    // Turns the frame so that its Z axis lies along the joint axis; the anchor is in the object's
    // local space, hence the scale.
    btTransform frameA(shortestArcQuat(btVector3(0, 0, 1), toBt(axis)), toBt(j->anchor * o.lossyScale()));
    btTransform world = a->rigidBody_->getWorldTransform() * frameA;
    // The same world frame in b's space, or left in world space without b, so the joint starts
    // with no error. Without rotations, a at height 1 with its anchor 1 up gives world height 2;
    // for b at height 3 that is -1.
    btTransform frameB = b ? b->rigidBody_->getWorldTransform().inverse() * world : world;
    j->constraint_ = j->buildConstraint(*a->rigidBody_, b ? b->rigidBody_.get() : nullptr, frameA, frameB);
    // Leaves jointsPending_ as it is, so a failed build does not by itself cause another try.
    if (!j->constraint_) continue;
    // The true turns off collisions between the two linked bodies.
    bullet_.world.addConstraint(j->constraint_.get(), true);
    j->bodyA_ = a;
    j->bodyB_ = b;
    noteJointed(*a, 1);
    if (b) noteJointed(*b, 1);
    a->rigidBody_->activate(true);
    if (b) b->rigidBody_->activate(true);
  }
}

// ---- transforms ----

void BodySet::applyTracked(Tracked& t) {
  if (t.shape) {
    CollisionShape& s = *t.shape;
    if (!s.standalone_) return;
    if (t.scale != s.bakedScale_) {
      // The object gets the new shape before the old one is freed. If building fails, the old
      // shape stays in use, and the scale is noted anyway so that later moves do not try again.
      if (auto fresh = s.buildShape(t.scale)) {
        s.standalone_->setCollisionShape(fresh.get());
        s.shape_ = std::move(fresh);
      }
      s.bakedScale_ = t.scale;
    }
    s.standalone_->setWorldTransform(toBt(t.position + t.rotation * (s.center * t.scale), t.rotation));
    if (s.standalone_->getBroadphaseHandle()) {
      if (s.standalone_->isStaticObject())
        moveStaticBounds(*s.standalone_);
      else
        bullet_.world.updateSingleAabb(s.standalone_.get());
      noteStaticChange(s);
    }
  } else if (t.body) {
    PhysicsBody& b = *t.body;
    if (t.scale != b.bakedScale_) {
      // The rebuild also takes the pose from the object, so nothing is left to do here.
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
    // A kinematic body keeps its old interpolation pose, from which Bullet works out the velocity
    // it pushes with.
    if (!b.kinematic_) {
      rb.setInterpolationWorldTransform(x);  // a teleport, not a sweep
      rb.activate(true);
    }
    if (rb.getBroadphaseHandle()) bullet_.world.updateSingleAabb(&rb);
  }
}

void BodySet::rarePushChanged(PhysicsBody& b) {
  if (b.kinematic_) refilter(b);
  if (b.rarePush_) {
    // Phases go round so that pushes spread over the steps: with an interval of 4, successive
    // bodies would get 0, 1, 2, 3, 0.
    b.pushPhase_ = nextPushPhase_;
    nextPushPhase_ = (nextPushPhase_ + 1) % PhysicsBody::kRarePushInterval;
  } else {
    releaseHeld_ = true;
  }
}

void BodySet::sync(uint64_t writes, scene::SceneRuntime& runtime) {
  // Held moves are looked at once a step (some fall due) and when a body stops being held back.
  const bool lookAtHeld = held_ > 0 && (heldCheckedAt_ != steps_ || releaseHeld_);
  if (pulledNodes_.empty() && writes == seenTransformWrites_ && !lookAtHeld) return;
  seenTransformWrites_ = writes;
  if (lookAtHeld) heldCheckedAt_ = steps_;
  releaseHeld_ = false;
  // Pass 1: the watched objects written since the last sync, comparing local values only.
  bool any = !pulledNodes_.empty() || lookAtHeld;
  for (int n : dirtyNodes_) nodes_[n].dirty = false;
  dirtyNodes_.clear();
  moved_.clear();
  runtime.takeWatchedMoves(moved_);
  for (scene::SceneObject* o : moved_) {
    const auto found = nodeOf_.find(o);
    if (found == nodeOf_.end()) continue;  // watched once, no longer tracked
    const int n = found->second;
    if (o->parent() != nodes_[n].parent) {
      // Re-parented: watch the new ancestors; the old ones may be gone, so never read them.
      int old = nodes_[n].parentNode;
      // The new chain is acquired before the old one is released, so ancestors common to both keep
      // their nodes. Nodes are reached by index because acquireNode can reallocate nodes_.
      int fresh = o->parent() ? acquireNode(*o->parent()) : -1;
      nodes_[n].parentNode = fresh;
      nodes_[n].parent = o->parent();
      releaseNode(old);
      pullOrderDirty_ = true;
    } else if (!nodes_[n].moved()) {
      // Written, but with the values already captured.
      continue;
    }
    if (!nodes_[n].dirty) dirtyNodes_.push_back(n);
    nodes_[n].dirty = true;
    nodes_[n].capture();
    any = true;
  }
  if (!any) return;
  // Pass 2: push what moved. A body the step moved stays where Bullet has it; what hangs below follows.
  for (size_t i = 0; i < tracked_.size(); ++i) {
    Tracked& t = tracked_[i];
    const Node& own = nodes_[t.node];
    bool move = own.dirty;
    // A body the step moved is where Bullet has it, whatever its parents' pulls did to its local
    // values; pushing it back would only round its pose and wake it every step (a ragdoll would
    // never sleep). Only a parent moved by code carries it.
    const bool pulledBody = t.body && own.pulled;
    // An ancestor's move changes the world pose while the object's own local values stay equal, so
    // the chain is searched up to the first one that moved.
    for (int a = own.parentNode; a >= 0 && !move; a = nodes_[a].parentNode)
      move = nodes_[a].dirty || (nodes_[a].pulled && !pulledBody);
    if (!move && !t.held) continue;
    // A held body keeps its old pose in Bullet until its turn. With an interval of 4 and phase 1,
    // it is pushed when steps_ is 3, 7 or 11, and then only with its latest pose.
    if (t.body && t.body->rarePush_ && t.body->kinematic_ &&
        (steps_ + static_cast<uint64_t>(t.body->pushPhase_)) % PhysicsBody::kRarePushInterval != 0) {
      if (!t.held) ++held_;
      t.held = true;
      continue;
    }
    // held_ counts the entries flagged as held, so flag and count have to change together; untrack
    // does its part too.
    if (t.held) --held_;
    t.held = false;
    t.capture();
    applyTracked(t);
  }
  for (int n : pulledNodes_) nodes_[n].pulled = false;
  pulledNodes_.clear();
}

void BodySet::pullBodies() {
  if (pullOrderDirty_) {
    pullOrder_.clear();
    for (PhysicsBody* b : bodies_) {
      b->depth_ = depthOf(b->object());
      if (!b->kinematic_) pullOrder_.push_back(b);
    }
    // Parents first: writing a parent's world pose carries its children along, so a child written
    // earlier would be moved off again. Equal depths keep the order in which bodies were added.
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
    // Makes the simulated pose the known one, so that the next sync does not take these writes for
    // moves by code and push them back.
    n.capture();
    if (!n.pulled) {
      n.pulled = true;
      pulledNodes_.push_back(t.node);
    }
  }
}

void BodySet::notePreStepVelocities() {
  for (PhysicsBody* b : bodies_) b->preStepVelocity_ = fromBt(b->rigidBody_->getLinearVelocity());
}

void BodySet::setGravity(math::Vec3 g) {
  bullet_.world.setGravity(toBt(g));
  for (PhysicsBody* b : bodies_) {
    if (!b->useGravity_ || b->kinematic_) continue;
    // Bullet's world setter passes over sleeping bodies, so those that use gravity are set one by
    // one and woken to feel the new value.
    b->rigidBody_->setGravity(toBt(g));
    b->rigidBody_->activate(true);
  }
}

// ---- ignore pairs ----

btCollisionObject* BodySet::collisionObjectOf(const CollisionShape& s) const {
  if (s.standalone_) return s.standalone_.get();
  if (s.body_ && s.body_->rigidBody_ &&
      std::find(s.body_->children_.begin(), s.body_->children_.end(), &s) != s.body_->children_.end())
    return s.body_->rigidBody_.get();
  // The shape has no collision object, for example because building it failed. setIgnore then does
  // nothing, and the pair waits in ignores_ for applyIgnores.
  return nullptr;
}

void BodySet::setIgnore(const CollisionShape& a, const CollisionShape& b, bool ignore) {
  btCollisionObject* x = collisionObjectOf(a);
  btCollisionObject* y = collisionObjectOf(b);
  // x equals y when both shapes are children of one compound, which does not collide with itself.
  if (!x || !y || x == y) return;
  x->setIgnoreCollisionCheck(y, ignore);
  y->setIgnoreCollisionCheck(x, ignore);
  // Drops the pair Bullet has already cached, and its contacts with it, instead of leaving it
  // until the two part.
  if (ignore && x->getBroadphaseHandle() && y->getBroadphaseHandle())
    bullet_.broadphase.getOverlappingPairCache()->removeOverlappingPair(x->getBroadphaseHandle(), y->getBroadphaseHandle(), &bullet_.dispatcher);
}

void BodySet::applyIgnores(const CollisionShape& s) {
  for (const IgnorePair& p : ignores_)
    if (p.a == &s || p.b == &s) setIgnore(*p.a, *p.b, true);
}

void BodySet::ignoreCollision(CollisionShape& a, CollisionShape& b, bool ignore) {
  if (&a == &b) return;
  // A pair has no order, so (a, b) and (b, a) are one entry. Repeating a call changes nothing,
  // which keeps the list free of duplicates.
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

}  // namespace hw::physics
