#pragma once
// Static boxes baked into one triangle mesh under one bounding volume tree: a ray through the
// city walks one tree of triangles instead of testing each box it passes near. Each triangle
// remembers its collider. The mesh is not in the dynamics world; only casts read it. A grid of
// the boxes' bounds picks the boxes near a wheel's ray, which tests them one by one.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace hw::physics {

class CollisionShape;

class StaticBake {
 public:
  StaticBake();
  ~StaticBake();
  StaticBake(const StaticBake&) = delete;
  StaticBake& operator=(const StaticBake&) = delete;

  /// Replaces the mesh with the boxes where Bullet has them now, and marks their collision objects
  /// (user index 2 = `mark`) so a cast through the world can skip them.
  void rebuild(const std::vector<CollisionShape*>& boxes, int mark);
  void clear();
  size_t colliderCount() const { return colliders_.size(); }

  /// Rays against the mesh into a Bullet callback: a hit names this bake's collision object and
  /// the triangle index (read back with colliderOf). Rays starting inside a box do not hit it.
  void rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback) const;
  CollisionShape* colliderOf(int triangle) const;
  /// The Bullet objects of the boxes whose bounds overlap the bounds, each once, through a grid
  /// over the ground: the bake as a broadphase for the wheels' casts, which test each box itself.
  void boxesOverlapping(const btVector3& min, const btVector3& max, std::vector<const btCollisionObject*>& out) const;
  const btCollisionObject* collisionObject() const { return &object_; }

 private:
  std::vector<btVector3> vertices_;
  std::vector<int> indices_;
  std::vector<CollisionShape*> colliders_;  // by triangle index / triangles per box
  std::unique_ptr<btTriangleIndexVertexArray> mesh_;
  std::unique_ptr<btBvhTriangleMeshShape> shape_;
  btCollisionObject object_;
  // The boxes' bounds, and a grid of cells (x, z) listing the boxes each cell's column meets.
  std::vector<btVector3> boxMin_, boxMax_;
  float gridX_ = 0.0f, gridZ_ = 0.0f;
  int gridNx_ = 0, gridNz_ = 0;
  std::vector<std::vector<int>> cells_;  // row by row along x
  size_t cellIndex(int ix, int iz) const { return static_cast<size_t>(iz) * static_cast<size_t>(gridNx_) + static_cast<size_t>(ix); }
  mutable std::vector<unsigned> seen_;  // per box: the query that last listed it
  mutable unsigned query_ = 0;
};

}  // namespace hw::physics
