#include "platform/physics/static_bake.h"

#include "platform/physics/bullet_world.h"
#include "platform/physics/collision_shape.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace hw::physics {

namespace {

constexpr int kTrianglesPerBox = 12;
// Corners by bit: 1 = +x, 2 = +y, 4 = +z. Each face in cyclic order; winding is fixed below.
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

}  // namespace

StaticBake::StaticBake() {
  object_.setUserPointer(this);
  object_.setUserIndex(kBakeTag);
}

StaticBake::~StaticBake() = default;

void StaticBake::clear() {
  object_.setCollisionShape(nullptr);
  shape_.reset();
  mesh_.reset();
  vertices_.clear();
  indices_.clear();
  colliders_.clear();
}

void StaticBake::rebuild(const std::vector<CollisionShape*>& boxes, int mark) {
  clear();
  vertices_.reserve(boxes.size() * 8);
  indices_.reserve(boxes.size() * kTrianglesPerBox * 3);
  for (CollisionShape* s : boxes) {
    btCollisionObject* co = s->standalone_.get();
    auto* box = co ? dynamic_cast<const btBoxShape*>(co->getCollisionShape()) : nullptr;
    if (!box) continue;
    const btTransform& x = co->getWorldTransform();
    const btVector3 h = box->getHalfExtentsWithMargin();
    const int base = static_cast<int>(vertices_.size());
    for (int c = 0; c < 8; ++c)
      vertices_.push_back(x * btVector3(c & 1 ? h.x() : -h.x(), c & 2 ? h.y() : -h.y(), c & 4 ? h.z() : -h.z()));
    const btVector3 centre = x.getOrigin();
    for (const auto& face : kFaces) {
      for (int t = 0; t < 2; ++t) {
        int tri[3] = {base + face[0], base + face[t + 1], base + face[t + 2]};
        // Outward winding: rays from inside a box see back faces, which are filtered out.
        btVector3 n = (vertices_[tri[1]] - vertices_[tri[0]]).cross(vertices_[tri[2]] - vertices_[tri[0]]);
        btVector3 mid = (vertices_[tri[0]] + vertices_[tri[1]] + vertices_[tri[2]]) / 3.0f;
        if (n.dot(mid - centre) < 0) std::swap(tri[1], tri[2]);
        indices_.insert(indices_.end(), tri, tri + 3);
      }
    }
    colliders_.push_back(s);
    co->setUserIndex2(mark);
  }
  if (colliders_.empty()) return;
  mesh_ = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices_.size() / 3), indices_.data(),
                                                       static_cast<int>(3 * sizeof(int)), static_cast<int>(vertices_.size()),
                                                       vertices_[0].m_floats, static_cast<int>(sizeof(btVector3)));
  shape_ = std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
  object_.setCollisionShape(shape_.get());
}

void StaticBake::rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback) const {
  if (!shape_) return;
  const unsigned int flags = callback.m_flags;
  callback.m_flags = flags | btTriangleRaycastCallback::kF_FilterBackfaces;
  btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
  btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&object_), shape_.get(), btTransform::getIdentity(), callback);
  callback.m_flags = flags;
}

CollisionShape* StaticBake::colliderOf(int triangle) const {
  if (triangle < 0) return nullptr;
  size_t box = static_cast<size_t>(triangle / kTrianglesPerBox);
  return box < colliders_.size() ? colliders_[box] : nullptr;
}

void StaticBake::boxesOverlapping(const btVector3& min, const btVector3& max,
                                  std::vector<const btCollisionObject*>& out) const {
  out.clear();
  if (!shape_) return;
  struct Collect : btTriangleCallback {
    const StaticBake* bake;
    std::vector<const btCollisionObject*>* out;
    void processTriangle(btVector3*, int, int triangleIndex) override {
      const CollisionShape* s = bake->colliderOf(triangleIndex);
      const btCollisionObject* o = s ? s->standalone_.get() : nullptr;
      if (o && std::find(out->begin(), out->end(), o) == out->end()) out->push_back(o);
    }
  } collect;
  collect.bake = this;
  collect.out = &out;
  shape_->processAllTriangles(&collect, min, max);
}

}  // namespace hw::physics
