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
namespace hw::graphics {
class ShapeRenderer;
}

namespace hw::render {

/// The unit meshes shapes are drawn with. A capsule is a cylinder and two spheres. A blob is
/// a coarse sphere for things whose outline is rough anyway (tree crowns, far hills).
enum class MeshKind { Box, Sphere, Cylinder, Plane, Blob };
inline constexpr size_t kMeshKindCount = 5;

struct ShapeInstance {
  math::Mat4 model;     // unit mesh to world
  math::Vec4 color;     // RGBA 0..1
  math::Vec4 look{0.0f};  // x = look::Material, y..w its parameters
};

/// What a frame gathers beyond the scene's own shapes. The defaults gather exactly those.
struct CollectOptions {
  bool dressing = false;  // street furniture, kerbs and the world's edge (look/street_dressing.h)
  bool ropeSag = false;   // lines drawn as a sagging chain of segments in place of one straight box
  bool vehicleGlass = false;  // vehicles' cabins and windscreens get the glass material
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
  void collect(const scene::SceneRuntime& runtime, const CollectOptions& options = {});

  const std::vector<ShapeInstance>& shapes(MeshKind kind) const { return shapes_[static_cast<size_t>(kind)]; }
  const std::vector<ParticleInstance>& particles() const { return particles_; }
  /// Batches with something in them: the instanced draws the frame needs for shapes and particles.
  size_t nonEmptyBatches() const;
  size_t shapeCount() const;

  /// A box from a to b, `width` thick, as a unit-box model matrix (the rope).
  static math::Mat4 segmentMatrix(const math::Vec3& a, const math::Vec3& b, float width);
  /// The point a fraction `t` (0 ... 1) along a line from a to b that hangs `sag` metres
  /// below the straight line at its middle (a parabola, close to a rope's catenary).
  static math::Vec3 saggingPoint(const math::Vec3& a, const math::Vec3& b, float sag, float t);
  /// How far a rope of this span hangs at its middle, metres: a little slack that grows with
  /// the span, less when it runs steeply.
  static float ropeSagOf(const math::Vec3& a, const math::Vec3& b);
  /// A vehicle's glass among the boxes of an object: 1 for a whole pane (a windscreen), 0 for
  /// the cabin whose sides hold the windows, -1 for a box that is no glass.
  static float vehicleGlassOf(const scene::SceneObject& o, const graphics::ShapeRenderer& s);

 private:
  void collectTree(const scene::SceneObject& object, const math::Mat4& parentWorld);
  /// Turns a vehicle's wheel (an object named Wheel...) by how far the vehicle has rolled,
  /// and adds the hub that shows it.
  void spinWheel(math::Mat4& world, const math::Mat4& vehicle);
  /// The material of a box by what its object is (a building, a signal head, the ground);
  /// dresses sidewalks and the ground on the way when the options ask for it.
  math::Vec4 lookOfBox(const scene::SceneObject& object, const graphics::ShapeRenderer& shape, const math::Mat4& model);
  void add(MeshKind kind, const math::Mat4& model, const math::Vec4& color, const math::Vec4& look = math::Vec4(0.0f)) {
    shapes_[static_cast<size_t>(kind)].push_back({model, color, look});
  }

  CollectOptions options_;

  std::array<std::vector<ShapeInstance>, kMeshKindCount> shapes_;
  std::vector<ParticleInstance> particles_;
};

}  // namespace hw::render
