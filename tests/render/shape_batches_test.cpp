/*
 * Checks how a scene's shapes, rope lines and particles are gathered into one list per mesh for
 * drawing. Each scene test fills a runtime with components, calls collect and then reads the lists
 * back. The lists are a snapshot: a change in the scene shows only after another collect, which
 * replaces the earlier content. Matrices are judged by sending points of a unit-sized mesh through
 * them and comparing where they land.
 */
#include "render/shape_batches.h"

#include "platform/graphics/line_shape.h"
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/scene/scene_runtime.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace hw::render {
namespace {

using graphics::ShapeKind;
using graphics::ShapeRenderer;

// Returns the component itself, so a caller can go on to disable, resize or recolour it.
ShapeRenderer& addShape(scene::SceneObject& o, ShapeKind kind) {
  auto& s = o.addComponent<ShapeRenderer>();
  s.kind = kind;
  return s;
}

// The fourth component is 1 so that the matrix's translation applies to the point; with 0 only
// rotation and scale would.
math::Vec3 transformed(const math::Mat4& m, const math::Vec3& p) { return math::Vec3(m * math::Vec4(p, 1.0f)); }

// Batches are counted by mesh, not by object, so a thousand boxes still make one.
TEST(ShapeBatches, ManyBoxesShareOneBatch) {
  scene::SceneRuntime rt;
  auto& city = rt.createObject("City");
  for (int i = 0; i < 1000; ++i) addShape(rt.createObject(fmt::format("b{}", i), &city), ShapeKind::Box);
  ShapeBatches batches;
  batches.collect(rt);
  EXPECT_EQ(batches.shapes(MeshKind::Box).size(), 1000u);
  EXPECT_EQ(batches.nonEmptyBatches(), 1u);
}

// A capsule has no mesh of its own: it becomes one cylinder and two spheres. Each row gets a new
// runtime, so counts do not carry over.
TEST(ShapeBatches, EachKindGoesToItsMeshAndCapsulesSplitInThree) {
  struct Row {
    ShapeKind kind;
    size_t boxes, spheres, cylinders, planes;
  };
  const Row rows[] = {
      {ShapeKind::Box, 1, 0, 0, 0},      {ShapeKind::Sphere, 0, 1, 0, 0}, {ShapeKind::Cylinder, 0, 0, 1, 0},
      {ShapeKind::Plane, 0, 0, 0, 1},    {ShapeKind::Capsule, 0, 2, 1, 0},
  };
  for (const Row& row : rows) {
    scene::SceneRuntime rt;
    addShape(rt.createObject("o"), row.kind);
    ShapeBatches b;
    b.collect(rt);
    SCOPED_TRACE(std::string(graphics::shapeKindName(row.kind)));
    EXPECT_EQ(b.shapes(MeshKind::Box).size(), row.boxes);
    EXPECT_EQ(b.shapes(MeshKind::Sphere).size(), row.spheres);
    EXPECT_EQ(b.shapes(MeshKind::Cylinder).size(), row.cylinders);
    EXPECT_EQ(b.shapes(MeshKind::Plane).size(), row.planes);
  }
}

// The three boxes are left out for different reasons: an inactive parent, a disabled component and
// a template. The one sphere shows that collect did gather something.
TEST(ShapeBatches, HiddenShapesAndTemplatesAreNotDrawn) {
  scene::SceneRuntime rt;
  auto& parent = rt.createObject("Parent");
  addShape(rt.createObject("UnderInactive", &parent), ShapeKind::Box);
  parent.setActive(false);
  auto& disabled = rt.createObject("Disabled");
  addShape(disabled, ShapeKind::Box).setEnabled(false);
  auto& t = rt.createTemplate("Template");
  addShape(t, ShapeKind::Box);
  auto& shown = rt.createObject("Shown");
  addShape(shown, ShapeKind::Sphere);
  ShapeBatches b;
  b.collect(rt);
  EXPECT_TRUE(b.shapes(MeshKind::Box).empty());
  EXPECT_EQ(b.shapes(MeshKind::Sphere).size(), 1u);
}

// The box's top lies at 0.5 * 4 + 2 = 4 in the child's space. The child's offset of 2 along Z
// turns to +X under the parent, giving x = 10 + 2 = 12.
TEST(ShapeBatches, WorldMatrixFollowsParentsAndColourSwapsShowNextFrame) {
  scene::SceneRuntime rt;
  auto& parent = rt.createObject("Parent");
  parent.setLocalPosition({10.0f, 0.0f, 0.0f});
  parent.setLocalEulerAngles({0.0f, 90.0f, 0.0f});  // +Z turns to +X
  auto& child = rt.createObject("Child", &parent);
  child.setLocalPosition({0.0f, 0.0f, 2.0f});
  auto& s = addShape(child, ShapeKind::Box);
  s.size = {1.0f, 4.0f, 1.0f};
  s.center = {0.0f, 2.0f, 0.0f};
  ShapeBatches b;
  b.collect(rt);
  const math::Mat4& m = b.shapes(MeshKind::Box).at(0).model;
  const math::Vec3 top = transformed(m, {0.0f, 0.5f, 0.0f});
  EXPECT_NEAR(top.x, 12.0f, 1e-4f);
  EXPECT_NEAR(top.y, 4.0f, 1e-4f);
  EXPECT_NEAR(top.z, 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(top, child.transformPoint({0.0f, 4.0f, 0.0f})), 0.0f, 1e-4f);

  s.setColor({0.1f, 0.2f, 0.3f, 1.0f});
  // `m` refers into the list that this call rebuilds, so it must not be read from here on.
  b.collect(rt);
  EXPECT_EQ(b.shapes(MeshKind::Box).at(0).color, math::Vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

// A line starts out hidden, so the first collect finds nothing. The points differ by (3, 4, 0), so
// the box is 5 long, with its local Z running from point0 at -0.5 to point1 at 0.5.
TEST(ShapeBatches, RopeLineIsABoxBetweenItsPointsOnlyWhenVisible) {
  scene::SceneRuntime rt;
  auto& line = rt.createObject("Rope").addComponent<graphics::LineShape>();
  line.point0 = {1.0f, 2.0f, 3.0f};
  line.point1 = {4.0f, 6.0f, 3.0f};
  line.width = 0.1f;
  ShapeBatches b;
  b.collect(rt);
  EXPECT_TRUE(b.shapes(MeshKind::Box).empty());
  line.visible = true;
  b.collect(rt);
  ASSERT_EQ(b.shapes(MeshKind::Box).size(), 1u);
  const math::Mat4& m = b.shapes(MeshKind::Box)[0].model;
  EXPECT_NEAR(glm::distance(transformed(m, {0.0f, 0.0f, -0.5f}), line.point0), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(transformed(m, {0.0f, 0.0f, 0.5f}), line.point1), 0.0f, 1e-4f);
  // The section is `width` across.
  EXPECT_NEAR(glm::distance(transformed(m, {-0.5f, 0.0f, 0.0f}), transformed(m, {0.5f, 0.0f, 0.0f})), 0.1f, 1e-4f);
}

// These are the awkward inputs for building a rotation: a vertical segment is parallel to the
// usual up axis, and two equal points give no direction to normalise.
TEST(ShapeBatches, VerticalAndZeroLengthSegmentsStayFinite) {
  for (const auto& [a, b] : {std::pair{math::Vec3(0, 0, 0), math::Vec3(0, 5, 0)}, std::pair{math::Vec3(1), math::Vec3(1)}}) {
    const math::Mat4 m = ShapeBatches::segmentMatrix(a, b, 0.05f);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r]));
  }
}

// The first collect comes before any frame has run, so the alpha is still full. After 30 frames of
// 0.02 s the burst is 0.6 s into its 1 s life and below half alpha; after 60 it is past its end
// and the list is empty.
TEST(ShapeBatches, ParticlesFadeIntoOneBillboardBatch) {
  scene::SceneRuntime rt;
  auto& burst = rt.createObject("Burst").addComponent<graphics::ParticleBurst>();
  burst.count = 10;
  burst.lifetime = 1.0f;
  burst.play();
  ShapeBatches b;
  b.collect(rt);
  ASSERT_EQ(b.particles().size(), 10u);
  EXPECT_FLOAT_EQ(b.particles()[0].color.a, burst.color.a);
  for (int i = 0; i < 30; ++i) rt.runFrame(0.02f);  // 0.6 s: more than half faded
  b.collect(rt);
  ASSERT_EQ(b.particles().size(), 10u);
  EXPECT_LT(b.particles()[0].color.a, 0.5f * burst.color.a);
  for (int i = 0; i < 30; ++i) rt.runFrame(0.02f);
  b.collect(rt);
  EXPECT_TRUE(b.particles().empty());
  EXPECT_EQ(b.nonEmptyBatches(), 0u);
}

}  // namespace
}  // namespace hw::render
