#pragma once
// Draws the scene with OpenGL 3.3 core: a sky gradient with the sun, every shown shape lit by
// the sun and the sky (one instanced draw per unit mesh, after dropping what the camera
// cannot see), the rope lines, and the particle billboards. From medium quality up the sun
// casts shadows (one map fitted round what the camera looks at) and the materials paint
// facades, paving and signal heads; the quality's table is in render/quality.h.
// Needs a current GL context with GLEW initialised; the window owns both.

#include "platform/math/math.h"
#include "render/look/time_of_day.h"
#include "render/quality.h"
#include "render/shape_batches.h"

#include <array>
#include <string>
#include <vector>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::render {

namespace look {
struct Bounds;
}

/// How the scene is seen this frame.
struct CameraView {
  math::Mat4 view{1.0f};
  math::Mat4 projection{1.0f};
  math::Vec3 eye{0.0f};
  math::Vec3 right{1.0f, 0.0f, 0.0f};  // world, for billboards
  math::Vec3 up{0.0f, 1.0f, 0.0f};
};

/// The scene camera's view (its CameraSettings, or the defaults), or a default view from
/// behind and above the origin when the scene names no camera.
CameraView cameraViewOf(const scene::SceneRuntime& runtime, float aspect);

struct RenderStats {
  int drawCalls = 0;        // every draw call of the frame's picture (sky, shapes, particles)
  int shapeDrawCalls = 0;   // instanced shape draws: one per unit mesh, two for a round one seen near and far
  int shadowDrawCalls = 0;  // instanced draws into the sun's shadow map: at most one per unit mesh
  size_t shapes = 0;        // shape instances gathered (a capsule counts three)
  size_t shapesDrawn = 0;   // of those, the ones in the camera's view
  size_t particles = 0;
};

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Compiles the shaders and uploads the unit meshes. False with `error` filled when the
  /// context cannot run them.
  bool init(std::string& error);
  /// Frees the GL objects; the context must still be current.
  void release();

  /// Draws the scene into the current framebuffer of `width` x `height` pixels.
  void draw(const scene::SceneRuntime& runtime, int width, int height);

  /// The drawing quality of the next frames; the options panel may change it at any time.
  void setQuality(Quality quality) { quality_ = effectiveQuality(quality); }
  Quality quality() const { return quality_; }
  /// The light of the next frames: the scene's own (day) or the evening made from it.
  void setTimeOfDay(look::TimeOfDay t) { timeOfDay_ = t; }
  look::TimeOfDay timeOfDay() const { return timeOfDay_; }

  const RenderStats& lastFrame() const { return stats_; }
  const ShapeBatches& batches() const { return batches_; }

 private:
  struct Mesh {
    unsigned vao = 0, vertexBuffer = 0, indexBuffer = 0, instanceBuffer = 0;
    unsigned coarseVao = 0, coarseInstanceBuffer = 0, coarseVertexBuffer = 0, coarseIndexBuffer = 0;
    int indexCount = 0, coarseIndexCount = 0;
  };
  struct Sun;
  Sun sunOf(const scene::SceneRuntime& runtime) const;
  void drawSky(const CameraView& view, const Sun& sun);
  void drawShadowMap(const math::Mat4& sunViewProjection, int size);
  void drawShapes(const CameraView& view, const Sun& sun, const math::Mat4& sunViewProjection,
                  const QualitySettings& q);
  void drawParticles(const CameraView& view);
  bool ensureShadowMap(int size, bool smooth);
  bool nearEnough(const ShapeInstance& instance, const look::Bounds& bounds) const;

  bool ready_ = false;
  Quality quality_ = Quality::Medium;
  look::TimeOfDay timeOfDay_ = look::TimeOfDay::Day;
  /// The lit shader built for a set of materials (0 = all but walls and ground, 1 = walls,
  /// 2 = ground, pavements and road), with `taps` shadow lookups.
  unsigned litProgram(int set, int taps) const;

  std::array<unsigned, 9> litPrograms_{};  // material set by shadow lookups 0, 1, 4
  unsigned plainProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0, depthProgram_ = 0;
  unsigned shadowFramebuffer_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;
  bool shadowSmooth_ = false;    // filtered comparisons (a softer edge, four reads a lookup)
  bool shadowMapReady_ = false;  // the map holds last frame's casters under lastSunViewProjection_
  bool shadowFrameOdd_ = false;
  math::Mat4 lastSunViewProjection_{0.0f};
  math::Vec3 eye_{0.0f};
  std::array<std::vector<ShapeInstance>, kMeshKindCount> visible_;     // this frame's, in the camera's view
  std::array<std::vector<ShapeInstance>, kMeshKindCount> visibleFar_;  // of those, the ones drawn coarse
  std::vector<ShapeInstance> visibleWalls_;                            // of those, the walls, drawn first
  std::vector<ShapeInstance> visibleGround_;                           // and the ground, pavements and road
  unsigned skyVao_ = 0;
  unsigned particleVao_ = 0, particleQuad_ = 0, particleInstances_ = 0;
  std::array<Mesh, kMeshKindCount> meshes_{};
  ShapeBatches batches_;
  RenderStats stats_;
};

}  // namespace hw::render
