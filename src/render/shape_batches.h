#pragma once
// What one frame draws, gathered from the scene without touching OpenGL: every shown shape
// as an instance (model matrix + colour) in the batch of its unit mesh, the rope lines as
// stretched boxes, and the live particles as billboards. The renderer uploads each batch
// and draws it with one instanced call, so a city of thousands of boxes costs one draw.

#include "platform/math/math.h"

#include <array>
#include <cstddef>
#include <vector>

namespace hw::scene {
class SceneObject;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::render {

/// The unit meshes shapes are drawn with. A capsule is a cylinder and two spheres.
enum class MeshKind { Box, Sphere, Cylinder, Plane };
inline constexpr size_t kMeshKindCount = 4;

struct ShapeInstance {
  math::Mat4 model;  // unit mesh to world
  math::Vec4 color;  // RGBA 0..1
};

struct ParticleInstance {
  math::Vec3 position;  // world, the billboard's centre
  float size;           // metres across
  math::Vec4 color;     // RGBA 0..1, alpha fading with age
};

class ShapeBatches {
 public:
  /// Empties every batch, keeping their storage for the next frame.
  void clear();
  /// Gathers the active objects' shapes, lines and particles (templates never draw).
  void collect(const scene::SceneRuntime& runtime);

  const std::vector<ShapeInstance>& shapes(MeshKind kind) const { return shapes_[static_cast<size_t>(kind)]; }
  const std::vector<ParticleInstance>& particles() const { return particles_; }
  /// Batches with something in them: the instanced draws the frame needs for shapes and particles.
  size_t nonEmptyBatches() const;
  size_t shapeCount() const;

  /// A box from a to b, `width` thick, as a unit-box model matrix (the rope).
  static math::Mat4 segmentMatrix(const math::Vec3& a, const math::Vec3& b, float width);

 private:
  void collectTree(const scene::SceneObject& object, const math::Mat4& parentWorld);
  void add(MeshKind kind, const math::Mat4& model, const math::Vec4& color) {
    shapes_[static_cast<size_t>(kind)].push_back({model, color});
  }

  std::array<std::vector<ShapeInstance>, kMeshKindCount> shapes_;
  std::vector<ParticleInstance> particles_;
};

}  // namespace hw::render
