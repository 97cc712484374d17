#include "platform/physics/world_queries.h"

#include "platform/physics/body_set.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_object.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>

namespace hw::physics {

namespace {

// Metres around a ray within which baked boxes are picked for the wheels' exact test; a box
// picked that the ray misses costs one slab test.
constexpr float kBoxPickMargin = 0.25f;

bool finite(const math::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Solid colliders, less those of the bake marked `skip` (-1: none) when the bake is cast apart.
bool wanted(const btBroadphaseProxy* proxy, int skip) {
  if (!solidProxy(proxy)) return false;
  return skip < 0 || static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex2() != skip;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  int childIndex = -1;
  int skip = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return wanted(proxy, skip); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
};

// Colliders that push back, less one (a wheel's own chassis) and the bake's boxes marked `skip`.
struct ContactRay : btCollisionWorld::ClosestRayResultCallback {
  ContactRay(const btVector3& a, const btVector3& b, const btCollisionObject* skipObject, int skipMark)
      : ClosestRayResultCallback(a, b), skipObject_(skipObject), skipMark_(skipMark) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == skipObject_ || !o->hasContactResponse()) return false;
    if (skipMark_ >= 0 && o->getUserIndex2() == skipMark_) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  const btCollisionObject* skipObject_;
  int skipMark_;
};

// Whether a cast through the world would test this collider at all: it passes the callback's
// filter and the broadphase's walk down its tree reaches it.
bool seenByBroadphase(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                      const btCollisionWorld::RayResultCallback& callback) {
  auto* proxy = static_cast<btDbvtProxy*>(const_cast<btCollisionObject&>(object).getBroadphaseHandle());
  if (!proxy || !proxy->leaf || !callback.needsCollision(proxy)) return false;
  // The broadphase's own slab test, as btDbvt::rayTest sets it up.
  btVector3 dir = to - from;
  dir.normalize();
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    inverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
    signs[i] = inverse[i] < 0.0 ? 1 : 0;
  }
  // The tree is walked from its root: every node above the leaf must pass too (a moved static
  // collider's leaf can reach past its parents' bounds).
  const btScalar lambdaMax = dir.dot(to - from);
  for (const btDbvtNode* node = proxy->leaf; node; node = node->parent) {
    const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
    btScalar tmin = 1.0f;
    if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0.0f, lambdaMax)) return false;
  }
  return true;
}

// A ray against a box collider, worked out in the box's own axes: where it enters the box's
// faces (its half extents with the margin, the outside Bullet's own cast sees) and that face's
// normal. Bullet's convex cast of a box runs a loop of some eight thousand instructions and
// stops within its tolerance, a few millimetres short of the face; the slab test is exact and
// far cheaper. A ray that starts inside the box reports nothing, as Bullet's cast does.
void castBox(const btVector3& from, const btVector3& to, const btCollisionObject& object, const btBoxShape& box,
             btCollisionWorld::RayResultCallback& callback) {
  const btTransform& t = object.getWorldTransform();
  const btVector3 a = t.invXform(from), b = t.invXform(to);
  const btVector3 d = b - a;
  const btVector3 half = box.getHalfExtentsWithMargin();
  btScalar enter = 0.0f, leave = 1.0f;
  int axis = -1;
  btScalar side = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -half[i] || a[i] > half[i]) return;  // parallel to the slab and outside it
      continue;
    }
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    btScalar s = -1.0f;  // entering through the face on the minus side
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1.0f;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      side = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return;
  }
  if (axis < 0 || !(enter < callback.m_closestHitFraction)) return;  // starts inside, or not nearer
  btVector3 local(0.0f, 0.0f, 0.0f);
  local[axis] = side;
  btCollisionWorld::LocalRayResult hit(&object, nullptr, t.getBasis() * local, enter);
  callback.addSingleResult(hit, true);
}

struct RayHitRaw {
  const btCollisionObject* object;
  int childIndex;
  float fraction;
  btVector3 normal;
};

struct AllRay : btCollisionWorld::RayResultCallback {
  std::vector<RayHitRaw> hits;
  int skip = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return wanted(proxy, skip); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, r.m_hitFraction, n});
    return m_closestHitFraction;  // keep every hit
  }
};

// The collider a hit names: a baked box by its triangle, any other by its body's child index.
CollisionShape* colliderOfHit(const btCollisionObject* object, int childIndex) {
  if (object && object->getUserIndex() == kBakeTag)
    return static_cast<const StaticBake*>(object->getUserPointer())->colliderOf(childIndex);
  return BodySet::shapeAt(object, childIndex);
}

// The nearest hit `past` lets through. Bullet offers a hit only when it is nearer than the best
// so far, so among hits at the same distance the first offered stays, as in rayCastAll's stable
// sort; hits looked past leave the best as it was.
struct PastRay : btCollisionWorld::RayResultCallback {
  explicit PastRay(const CastPast& p) : past(p) {}
  const CastPast& past;
  int skip = -1;
  int childIndex = -1;
  btVector3 normal{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override { return wanted(proxy, skip); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const CollisionShape* collider = colliderOfHit(r.m_collisionObject, child);
    if (!collider || past.covers(*collider) || !(r.m_hitFraction < m_closestHitFraction)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    childIndex = child;
    normal =
        normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return m_closestHitFraction;
  }
};

// The nearest solid collider a sphere sweeps into; with `past`, the nearest that it does not cover.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& a, const btVector3& b, const CastPast* p)
      : ClosestConvexResultCallback(a, b), past(p) {}
  const CastPast* past;
  int childIndex = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return solidProxy(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (past) {
      const CollisionShape* collider = BodySet::shapeAt(r.m_hitCollisionObject, child);
      if (!collider || past->covers(*collider)) return m_closestHitFraction;
    }
    childIndex = child;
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

}  // namespace

WorldQueries::WorldQueries(BulletWorld& bullet, BodySet& bodies) : bullet_(bullet), bodies_(bodies) {}

void WorldQueries::noteStep() { revisionAtStep_ = bodies_.staticRevision(); }

size_t WorldQueries::bakedColliderCount() const {
  return bakeEnabled_ && bakedRevision_ == bodies_.staticRevision() ? bake_.colliderCount() : 0;
}

bool WorldQueries::staticsResting() const {
  // Something static moves every frame, or a scene is being built: rebuilding now would be
  // wasted, so wait until a step goes by with static colliders at rest.
  if (bodies_.staticRevision() != revisionAtStep_) return false;
  bodies_.settleStaticTree();
  return true;
}

const StaticBake* WorldQueries::readyBake() const {
  const bool resting = staticsResting();
  if (!bakeEnabled_) return nullptr;
  const uint64_t now = bodies_.staticRevision();
  if (bakedRevision_ == now) return &bake_;
  if (!resting) return nullptr;
  std::vector<CollisionShape*> boxes;
  for (CollisionShape* s : bodies_.standaloneShapes())
    if (BodySet::isBakeable(*s)) boxes.push_back(s);
  bake_.rebuild(boxes, ++bakeMark_);
  bakedRevision_ = now;
  return &bake_;
}

HitRecord WorldQueries::makeHit(CollisionShape* shape, const math::Vec3& point, const math::Vec3& normal, float distance) const {
  HitRecord h;
  if (!shape) return h;
  h.point = point;
  h.normal = math::normalizedOrZero(normal);
  h.distance = distance;
  h.collider = shape;
  h.colliderObjectRef = shape->object().ref();
  h.objectRef = shape->body() ? shape->body()->object().ref() : h.colliderObjectRef;
  return h;
}

HitRecord WorldQueries::rayCast(math::Vec3 origin, math::Vec3 direction, float maxDistance) const {
  float len = glm::length(direction);
  if (!finite(origin) || !finite(direction) || len <= 1e-12f || !(maxDistance >= 0.0f)) return {};
  float reach = std::min(maxDistance, kFarRay);
  btVector3 from = toBt(origin), to = toBt(origin + direction * (reach / len));
  const btCollisionObject* hitObject = nullptr;
  int hitChild = -1;
  btVector3 point(0, 0, 0), normal(0, 0, 0);
  float fraction = 1.0f;
  int skip = -1;
  if (const StaticBake* bake = readyBake()) {
    ClosestRay cb(from, to);
    bake->rayTest(from, to, cb);
    if (cb.hasHit()) {
      hitObject = cb.m_collisionObject;
      hitChild = cb.childIndex;
      point = cb.m_hitPointWorld;
      normal = cb.m_hitNormalWorld;
      fraction = cb.m_closestHitFraction;
    }
    skip = bakeMark_;
  }
  // The rest of the world only up to the bake's hit: a shorter ray passes fewer colliders.
  btVector3 end = from.lerp(to, fraction);
  ClosestRay cb(from, end);
  cb.skip = skip;
  bullet_.world.rayTest(from, end, cb);
  if (cb.hasHit()) {
    hitObject = cb.m_collisionObject;
    hitChild = cb.childIndex;
    point = cb.m_hitPointWorld;
    normal = cb.m_hitNormalWorld;
    fraction *= cb.m_closestHitFraction;
  }
  if (!hitObject) return {};
  return makeHit(colliderOfHit(hitObject, hitChild), fromBt(point), fromBt(normal), fraction * reach);
}

bool WorldQueries::bakeFresh() const { return bakeEnabled_ && bakedRevision_ == bodies_.staticRevision(); }

bool WorldQueries::Nearby::covers(const btVector3& lo, const btVector3& hi, const btCollisionObject* withSkip,
                                  int withBakeMark) const {
  return ready && skip == withSkip && bakeMark == withBakeMark && lo.x() >= min.x() && lo.y() >= min.y() &&
         lo.z() >= min.z() && hi.x() <= max.x() && hi.y() <= max.y() && hi.z() <= max.z();
}

void WorldQueries::gatherNearby(const btVector3& min, const btVector3& max, const btCollisionObject* skip,
                                Nearby& out) const {
  struct Gather : btBroadphaseAabbCallback {
    Nearby* out;
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o != out->skip && o->hasContactResponse() && (out->bakeMark < 0 || o->getUserIndex2() != out->bakeMark))
        out->objects.push_back(o);
      return true;
    }
  } gather;
  out.objects.clear();
  out.min = min;
  out.max = max;
  out.skip = skip;
  out.bakeMark = bakeFresh() ? bakeMark_ : -1;
  gather.out = &out;
  bullet_.world.getBroadphase()->aabbTest(min, max, gather);
  out.ready = true;
}

bool WorldQueries::nearestContact(const btVector3& from, const btVector3& to, const btCollisionObject* skip,
                                  ContactRayHit& hit, const Nearby* nearby) const {
  hit = ContactRayHit{};
  ContactRay nearest(from, to, skip, -1);
  btVector3 lo = from, hi = from;  // the ray's box
  lo.setMin(to);
  hi.setMax(to);
  // The bake only as it stands: a cast from inside a step never rebuilds it or the broadphase
  // tree, so the step's pairs come in the same order as without it. Its grid picks the boxes
  // near the ray; each the broadphase would reach is cast exactly (castBox), and the world is
  // cast with the baked boxes left out.
  if (bakeFresh()) {
    const btVector3 margin(kBoxPickMargin, kBoxPickMargin, kBoxPickMargin);
    bake_.boxesOverlapping(lo - margin, hi + margin, picked_);
    // The bake holds boxes only (StaticBake::rebuild), and a box rebuilt since makes it stale.
    for (const btCollisionObject* box : picked_)
      if (seenByBroadphase(*box, from, to, nearest))
        castBox(from, to, *box, *static_cast<const btBoxShape*>(box->getCollisionShape()), nearest);
    nearest.skipMark_ = bakeMark_;
  }
  if (nearby && nearby->covers(lo, hi, skip, nearest.skipMark_)) {
    // What Bullet's own walk does at each leaf it reaches, in the same order: every leaf the ray
    // reaches meets the ray's box, so it is among those gathered.
    const btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    for (const btCollisionObject* o : nearby->objects) {
      if (nearest.m_closestHitFraction == 0.0f) break;
      if (!seenByBroadphase(*o, from, to, nearest)) continue;
      auto* object = const_cast<btCollisionObject*>(o);
      btCollisionWorld::rayTestSingle(a, b, object, object->getCollisionShape(), object->getWorldTransform(), nearest);
    }
  } else {
    bullet_.world.rayTest(from, to, nearest);
  }
  if (!nearest.hasHit()) return false;
  hit = {nearest.m_collisionObject, nearest.m_hitPointWorld, nearest.m_hitNormalWorld, nearest.m_closestHitFraction};
  return true;
}

std::vector<HitRecord> WorldQueries::rayCastAll(math::Vec3 origin, math::Vec3 direction, float maxDistance) const {
  std::vector<HitRecord> out;
  float len = glm::length(direction);
  if (!finite(origin) || !finite(direction) || len <= 1e-12f || !(maxDistance >= 0.0f)) return out;
  float reach = std::min(maxDistance, kFarRay);
  math::Vec3 d = direction / len;
  btVector3 from = toBt(origin), to = toBt(origin + d * reach);
  AllRay cb;
  if (const StaticBake* bake = readyBake()) {
    bake->rayTest(from, to, cb);
    // A box is hit once, like any collider, though a ray along an edge meets two triangles.
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const RayHitRaw& x, const RayHitRaw& y) { return x.fraction < y.fraction; });
    std::vector<RayHitRaw> firsts;
    for (const RayHitRaw& r : cb.hits) {
      const CollisionShape* box = bake->colliderOf(r.childIndex);
      auto same = [&](const RayHitRaw& f) { return bake->colliderOf(f.childIndex) == box; };
      if (std::none_of(firsts.begin(), firsts.end(), same)) firsts.push_back(r);
    }
    cb.hits = std::move(firsts);
    cb.skip = bakeMark_;
  }
  bullet_.world.rayTest(from, to, cb);
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const RayHitRaw& x, const RayHitRaw& y) { return x.fraction < y.fraction; });
  for (const RayHitRaw& r : cb.hits) {
    HitRecord h = makeHit(colliderOfHit(r.object, r.childIndex), origin + d * (r.fraction * reach), fromBt(r.normal),
                          r.fraction * reach);
    if (h.collider) out.push_back(h);
  }
  return out;
}

HitRecord WorldQueries::sphereCast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance) const {
  return sweep(origin, radius, direction, maxDistance, nullptr);
}

HitRecord WorldQueries::sweep(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance,
                              const CastPast* past) const {
  float len = glm::length(direction);
  if (!finite(origin) || !finite(direction) || !std::isfinite(radius) || len <= 1e-12f || !(maxDistance >= 0.0f))
    return {};
  staticsResting();
  float reach = std::min(maxDistance, kFarRay);
  math::Vec3 end = origin + direction * (reach / len);
  btSphereShape sphere(radius);
  btTransform a(btQuaternion::getIdentity(), toBt(origin)), b(btQuaternion::getIdentity(), toBt(end));
  ClosestSweep cb(a.getOrigin(), b.getOrigin(), past);
  bullet_.world.convexSweepTest(&sphere, a, b, cb, 0.0f);
  if (!cb.hasHit()) return {};
  return makeHit(BodySet::shapeAt(cb.m_hitCollisionObject, cb.childIndex), fromBt(cb.m_hitPointWorld),
                 fromBt(cb.m_hitNormalWorld), cb.m_closestHitFraction * reach);
}

HitRecord WorldQueries::rayCastPast(math::Vec3 origin, math::Vec3 direction, float maxDistance,
                                    const CastPast& past) const {
  float len = glm::length(direction);
  if (!finite(origin) || !finite(direction) || len <= 1e-12f || !(maxDistance >= 0.0f)) return {};
  float reach = std::min(maxDistance, kFarRay);
  math::Vec3 d = direction / len;
  btVector3 from = toBt(origin), to = toBt(origin + d * reach);
  PastRay baked(past);
  PastRay rest(past);
  if (const StaticBake* bake = readyBake()) {
    bake->rayTest(from, to, baked);
    rest.skip = bakeMark_;
  }
  // Along the whole ray, so the fractions are those rayCastAll compares; a baked box wins a tie.
  bullet_.world.rayTest(from, to, rest);
  const PastRay* best = baked.hasHit() ? &baked : nullptr;
  if (rest.hasHit() && (!best || rest.m_closestHitFraction < baked.m_closestHitFraction)) best = &rest;
  if (!best) return {};
  const float f = best->m_closestHitFraction;
  return makeHit(colliderOfHit(best->m_collisionObject, best->childIndex), origin + d * (f * reach),
                 fromBt(best->normal), f * reach);
}

HitRecord WorldQueries::sphereCastPast(math::Vec3 origin, float radius, math::Vec3 direction, float maxDistance,
                                       const CastPast& past) const {
  return sweep(origin, radius, direction, maxDistance, &past);
}

bool CastPast::covers(const CollisionShape& collider) const {
  const scene::SceneObject& o = collider.object();
  for (const scene::SceneObject* root : {first, second})
    if (root && (&o == root || o.isDescendantOf(root))) return true;
  return false;
}

std::vector<CollisionShape*> WorldQueries::overlapSphere(math::Vec3 centre, float radius) const {
  std::vector<CollisionShape*> out;
  if (!finite(centre) || !(radius > 0.0f) || !std::isfinite(radius)) return out;
  staticsResting();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  Overlap cb;
  cb.probe = &probe;
  bullet_.world.contactTest(&probe, cb);
  for (const auto& [object, index] : cb.found) {
    CollisionShape* s = BodySet::shapeAt(object, index);
    if (s && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

}  // namespace hw::physics
