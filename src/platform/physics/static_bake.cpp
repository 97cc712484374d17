/*
 * Merges static box colliders into one triangle mesh for rays and keeps a grid of their bounds for
 * area lookups. A rebuild fills parallel arrays: box i owns vertices 8i to 8i+7, triangles 12i to
 * 12i+11 and entry i of the colliders and bounds, and the lookups rely on that layout. Positions
 * are those of the last rebuild. The colliders are not owned, so the bake must be cleared or
 * rebuilt before a listed one is destroyed.
 */
#include "platform/physics/static_bake.h"

#include "platform/physics/bullet_world.h"
#include "platform/physics/collision_shape.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace hw::physics {

namespace {

constexpr int kTrianglesPerBox = 12;
constexpr float kBakeCell = 4.0f;  // metres along a side of a cell of the boxes' grid

// Positions off the grid clamp to its edge cells: with origin 10 and 5 cells, 19 falls in cell 2
// and 3 in cell 0. `cells` must be at least 1 for the clamp's range to be valid.
int bakeCellOf(float v, float origin, int cells) {
  return std::clamp(static_cast<int>(std::floor((v - origin) / kBakeCell)), 0, cells - 1);
}
// Corners by bit: 1 = +x, 2 = +y, 4 = +z. Each face in cyclic order; winding is fixed below.
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

}  // namespace

StaticBake::StaticBake() {
  object_.setUserPointer(this);
  object_.setUserIndex(kBakeTag);
}

StaticBake::~StaticBake() = default;

void StaticBake::clear() {
  // Detached first, then freed from the top down: the object points at the shape, the shape at the
  // mesh, and the mesh at the vertex and index arrays.
  object_.setCollisionShape(nullptr);
  shape_.reset();
  mesh_.reset();
  vertices_.clear();
  indices_.clear();
  colliders_.clear();
  boxMin_.clear();
  boxMax_.clear();
  cells_.clear();
  seen_.clear();
  gridNx_ = gridNz_ = 0;
}

void StaticBake::rebuild(const std::vector<CollisionShape*>& boxes, int mark) {
  clear();
  vertices_.reserve(boxes.size() * 8);
  indices_.reserve(boxes.size() * kTrianglesPerBox * 3);
  for (CollisionShape* s : boxes) {
    btCollisionObject* co = s->standalone_.get();
    auto* box = co ? dynamic_cast<const btBoxShape*>(co->getCollisionShape()) : nullptr;
    // Colliders without their own collision object, or whose Bullet shape is not a box, are
    // neither baked nor marked here.
    if (!box) continue;
    const btTransform& x = co->getWorldTransform();
    // Bullet stores a box's half extents less the collision margin; this adds it back to get the
    // real faces.
    const btVector3 h = box->getHalfExtentsWithMargin();
    const int base = static_cast<int>(vertices_.size());
    for (int c = 0; c < 8; ++c)
      vertices_.push_back(x * btVector3(c & 1 ? h.x() : -h.x(), c & 2 ? h.y() : -h.y(), c & 4 ? h.z() : -h.z()));
    const btVector3 centre = x.getOrigin();
    for (const auto& face : kFaces) {
      for (int t = 0; t < 2; ++t) {
        // Two triangles fan out from the face's first corner: face {0, 2, 6, 4} gives (0, 2, 6)
        // and (0, 6, 4).
        int tri[3] = {base + face[0], base + face[t + 1], base + face[t + 2]};
        // Outward winding: rays from inside a box see back faces, which are filtered out.
        btVector3 n = (vertices_[tri[1]] - vertices_[tri[0]]).cross(vertices_[tri[2]] - vertices_[tri[0]]);
        btVector3 mid = (vertices_[tri[0]] + vertices_[tri[1]] + vertices_[tri[2]]) / 3.0f;
        if (n.dot(mid - centre) < 0) std::swap(tri[1], tri[2]);
        indices_.insert(indices_.end(), tri, tri + 3);
      }
    }
    // World-aligned bounds of the turned corners, so a 2 by 2 metre box turned 45 degrees about
    // the vertical spans about 2.83 metres in x and z.
    btVector3 lo = vertices_[base], hi = vertices_[base];
    for (int c = 1; c < 8; ++c) {
      lo.setMin(vertices_[base + c]);
      hi.setMax(vertices_[base + c]);
    }
    boxMin_.push_back(lo);
    boxMax_.push_back(hi);
    colliders_.push_back(s);
    co->setUserIndex2(mark);
  }
  // Leaves shape_ null and cells_ empty, which rayTest and boxesOverlapping read as nothing to
  // search.
  if (colliders_.empty()) return;
  btVector3 lo = boxMin_[0], hi = boxMax_[0];
  for (size_t i = 1; i < boxMin_.size(); ++i) {
    lo.setMin(boxMin_[i]);
    hi.setMax(boxMax_[i]);
  }
  gridX_ = lo.x();
  gridZ_ = lo.z();
  // Rounded up and at least one: 9 metres needs 3 cells, and a zero width still gets one.
  gridNx_ = std::max(1, static_cast<int>(std::ceil((hi.x() - lo.x()) / kBakeCell)));
  gridNz_ = std::max(1, static_cast<int>(std::ceil((hi.z() - lo.z()) / kBakeCell)));
  cells_.assign(static_cast<size_t>(gridNx_) * static_cast<size_t>(gridNz_), {});
  for (size_t i = 0; i < boxMin_.size(); ++i) {
    const int ix1 = bakeCellOf(boxMax_[i].x(), gridX_, gridNx_), iz1 = bakeCellOf(boxMax_[i].z(), gridZ_, gridNz_);
    for (int iz = bakeCellOf(boxMin_[i].z(), gridZ_, gridNz_); iz <= iz1; ++iz)
      for (int ix = bakeCellOf(boxMin_[i].x(), gridX_, gridNx_); ix <= ix1; ++ix)
        cells_[cellIndex(ix, iz)].push_back(static_cast<int>(i));
  }
  // Fresh stamps are 0 and the first query is numbered 1, so no box starts out as already listed.
  seen_.assign(boxMin_.size(), 0);
  query_ = 0;
  // Bullet reads both arrays in place, so neither may grow or be freed while the mesh lives. The
  // btVector3 stride steps over its fourth float.
  mesh_ = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices_.size() / 3), indices_.data(),
                                                       static_cast<int>(3 * sizeof(int)), static_cast<int>(vertices_.size()),
                                                       vertices_[0].m_floats, static_cast<int>(sizeof(btVector3)));
  shape_ = std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
  object_.setCollisionShape(shape_.get());
}

void StaticBake::rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback) const {
  if (!shape_) return;
  const unsigned int flags = callback.m_flags;
  // Added for this test only; the caller's own flags are put back below, so the callback can be
  // used on the world afterwards.
  callback.m_flags = flags | btTriangleRaycastCallback::kF_FilterBackfaces;
  btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
  // The vertices are already in world space, hence the identity transform.
  btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&object_), shape_.get(), btTransform::getIdentity(), callback);
  callback.m_flags = flags;
}

CollisionShape* StaticBake::colliderOf(int triangle) const {
  if (triangle < 0) return nullptr;
  // Triangle 25 gives 25 / 12 = 2, the third box baked.
  size_t box = static_cast<size_t>(triangle / kTrianglesPerBox);
  return box < colliders_.size() ? colliders_[box] : nullptr;
}

void StaticBake::boxesOverlapping(const btVector3& min, const btVector3& max,
                                  std::vector<const btCollisionObject*>& out) const {
  out.clear();
  if (cells_.empty()) return;
  if (++query_ == 0) {  // the stamps wrapped: start them again
    std::fill(seen_.begin(), seen_.end(), 0u);
    query_ = 1;
  }
  const int ix0 = bakeCellOf(min.x(), gridX_, gridNx_), ix1 = bakeCellOf(max.x(), gridX_, gridNx_);
  const int iz1 = bakeCellOf(max.z(), gridZ_, gridNz_);
  for (int iz = bakeCellOf(min.z(), gridZ_, gridNz_); iz <= iz1; ++iz)
    for (int ix = ix0; ix <= ix1; ++ix)
      for (int i : cells_[cellIndex(ix, iz)]) {
        const size_t k = static_cast<size_t>(i);
        // A box lying across several cells turns up in each of them; the stamp lets only the first
        // through, even when the bounds test then rejects it.
        if (seen_[k] == query_) continue;
        seen_[k] = query_;
        const btVector3& lo = boxMin_[k];
        const btVector3& hi = boxMax_[k];
        // Cells ignore height and are coarser than the boxes, so all three axes are tested here.
        // Bounds that just touch count as overlapping.
        if (lo.x() > max.x() || hi.x() < min.x() || lo.y() > max.y() || hi.y() < min.y() || lo.z() > max.z() || hi.z() < min.z())
          continue;
        // A collider that no longer has its own collision object is passed over.
        if (const btCollisionObject* o = colliders_[k]->standalone_.get()) out.push_back(o);
      }
}

}  // namespace hw::physics
