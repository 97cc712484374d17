// The look's parts that run without a GL: what the camera and the sun keep, the street
// furniture made from the shipped city, the materials the scene's objects get, the rope's sag.
#include "platform/graphics/line_shape.h"
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/shape_renderer.h"
#include "render/look/materials.h"
#include "render/look/street_dressing.h"
#include "render/look/view_volume.h"
#include "render/shape_batches.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace hw::render {
namespace {

using look::Material;

math::Vec3 apply(const math::Mat4& m, const math::Vec3& p) { return math::Vec3(m * math::Vec4(p, 1.0f)); }
Material materialOf(const ShapeInstance& i) { return static_cast<Material>(static_cast<int>(i.look.x + 0.5f)); }

TEST(ViewVolume, KeepsWhatTheCameraCanSeeAndDropsTheRest) {
  // The game's projection: left-handed, +Z ahead, 60 degrees, 0.1 to 800 m.
  const math::Mat4 vp = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 800.0f);
  const look::ViewVolume volume(vp);
  struct Row {
    math::Vec3 centre;
    float radius;
    bool kept;
  };
  const Row rows[] = {
      {{0, 0, 10}, 0.5f, true},     // ahead
      {{0, 0, -10}, 0.5f, false},   // behind
      {{0, 0, -1}, 2.0f, true},     // behind but reaching past the eye
      {{0, 0, 900}, 5.0f, false},   // past the far clip
      {{30, 0, 10}, 1.0f, false},   // far off to the right
      {{12, 0, 10}, 3.0f, true},    // its centre just outside the right side, its edge inside
      {{0, 40, 10}, 1.0f, false},   // overhead
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.centre.x << "," << r.centre.y << "," << r.centre.z);
    EXPECT_EQ(volume.touches(r.centre, r.radius), r.kept);
  }
}

TEST(ViewVolume, BoundsCoverEveryCornerOfAStretchedTurnedBox) {
  math::Mat4 m = glm::translate(math::Mat4(1.0f), {3, 1, -2});
  m = glm::rotate(m, glm::radians(37.0f), glm::normalize(math::Vec3(1, 2, 0.5f)));
  m = glm::scale(m, {10.0f, 0.2f, 3.0f});
  const look::Bounds b = look::boundsOf(m);
  for (float x : {-0.5f, 0.5f})
    for (float y : {-0.5f, 0.5f})
      for (float z : {-0.5f, 0.5f}) EXPECT_LE(glm::distance(apply(m, {x, y, z}), b.centre), b.radius + 1e-4f);
}

TEST(SunShadowBox, HoldsTheGroundRoundTheFocusAndTheTallCastersAboveIt) {
  const math::Vec3 travel = glm::normalize(math::Vec3(-0.35f, -0.85f, 0.4f));  // the city's sun
  const math::Vec3 focus{12.0f, 0.0f, -30.0f};
  const float radius = 50.0f;
  const math::Mat4 sun = look::sunViewProjection(travel, focus, radius, 1024);
  const auto inside = [&](const math::Vec3& p) {
    const math::Vec4 c = sun * math::Vec4(p, 1.0f);
    return std::abs(c.x / c.w) <= 1.0f && std::abs(c.y / c.w) <= 1.0f && std::abs(c.z / c.w) <= 1.0f;
  };
  EXPECT_TRUE(inside(focus));
  EXPECT_TRUE(inside(focus + math::Vec3(30, 0, 30)));
  EXPECT_TRUE(inside(focus + math::Vec3(0, 40, 0)));   // a tower's top over the focus
  EXPECT_FALSE(inside(focus + math::Vec3(150, 0, 0)));  // blocks away: not in this map
  // A step of less than a texel keeps the box where it was (shadows do not crawl), a real
  // move takes it along.
  EXPECT_EQ(sun, look::sunViewProjection(travel, focus + math::Vec3(0.001f, 0, 0), radius, 1024));
  EXPECT_NE(sun, look::sunViewProjection(travel, focus + math::Vec3(5, 0, 0), radius, 1024));
}

/// The shipped city under a bare runtime, as the game loads it.
class ShippedCity : public testing::PlatformFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": [{"name": "City", "from": "city/city"}]})", "city.json", "City"))
        << rt().lastLoadError();
  }

  /// The boxes of the city's objects named `name`, as unit-box matrices, from a plain collect.
  std::vector<math::Mat4> boxesNamed(const ShapeBatches& plain, Material material) const {
    std::vector<math::Mat4> out;
    for (const ShapeInstance& i : plain.shapes(MeshKind::Box))
      if (materialOf(i) == material) out.push_back(i.model);
    return out;
  }
};

struct Footprint {
  float minX, maxX, minZ, maxZ;
  bool holds(const math::Vec3& p, float margin = 0.0f) const {
    return p.x > minX - margin && p.x < maxX + margin && p.z > minZ - margin && p.z < maxZ + margin;
  }
};
Footprint footprintOf(const math::Mat4& unitBox) {
  const math::Vec3 c(unitBox[3]);
  const float hx = glm::length(math::Vec3(unitBox[0])) * 0.5f, hz = glm::length(math::Vec3(unitBox[2])) * 0.5f;
  return {c.x - hx, c.x + hx, c.z - hz, c.z + hz};
}

TEST_F(ShippedCity, BuildingsSignalsAndPavementsGetTheirMaterials) {
  ShapeBatches plain;
  plain.collect(rt());
  const auto facades = boxesNamed(plain, Material::Facade);
  EXPECT_EQ(facades.size(), 64u);  // 16 blocks of 4 buildings: their walls, not their roof edges
  for (const math::Mat4& m : facades) EXPECT_GT(glm::length(math::Vec3(m[1])), 2.5f);
  EXPECT_EQ(boxesNamed(plain, Material::Paving).size(), 16u);
  EXPECT_EQ(boxesNamed(plain, Material::Ground).size(), 1u);
  EXPECT_EQ(boxesNamed(plain, Material::Asphalt).size(), 1u);

  // A signal head shows its lamp on the face square to its thin side that points away from
  // the crossing, to the traffic coming to its corner: on a post at -X, +Z of the crossing's
  // centre the LampX head faces -X, the LampZ head +Z.
  scene::SceneRuntime rt2;
  auto& crossing = rt2.createObject("Crossing 0");
  crossing.setLocalPosition({-80.0f, 0.0f, -80.0f});
  auto& post = rt2.createObject("Post2", &crossing);
  post.setLocalPosition({-6.6f, 0.0f, 6.6f});
  for (const auto& [name, size, axis] : {std::tuple{"LampX", math::Vec3(0.18f, 0.5f, 0.3f), 0.0f},
                                         std::tuple{"LampZ", math::Vec3(0.3f, 0.5f, 0.18f), 2.0f}}) {
    auto& s = rt2.createObject(name, &post).addComponent<graphics::ShapeRenderer>();
    s.size = size;
  }
  ShapeBatches signals;
  signals.collect(rt2);
  ASSERT_EQ(signals.shapes(MeshKind::Box).size(), 2u);
  EXPECT_EQ(materialOf(signals.shapes(MeshKind::Box)[0]), Material::Signal);
  const math::Vec4 x = signals.shapes(MeshKind::Box)[0].look, z = signals.shapes(MeshKind::Box)[1].look;
  EXPECT_EQ(x.y, 0.0f);
  EXPECT_EQ(x.z, -1.0f);
  EXPECT_EQ(z.y, 2.0f);
  EXPECT_EQ(z.z, 1.0f);
}

TEST_F(ShippedCity, StreetFurnitureStandsOnTheSidewalksClearOfBuildingsCrossingsAndSignalPosts) {
  ShapeBatches plain, dressed;
  plain.collect(rt());
  dressed.collect(rt(), {.dressing = true});
  EXPECT_GT(dressed.shapeCount(), plain.shapeCount() + 16u * 40u) << "every block gets its furniture";

  std::vector<Footprint> sidewalks, buildings;
  for (const math::Mat4& m : boxesNamed(plain, Material::Paving)) sidewalks.push_back(footprintOf(m));
  for (const math::Mat4& m : boxesNamed(plain, Material::Facade)) buildings.push_back(footprintOf(m));
  ASSERT_EQ(sidewalks.size(), 16u);

  int furniture = 0;
  for (size_t k = 0; k < kMeshKindCount; ++k) {
    for (const ShapeInstance& i : dressed.shapes(static_cast<MeshKind>(k))) {
      if (i.look.w < 0.5f) continue;  // the kerbs and the world's edge: not furniture
      ++furniture;
      const math::Vec3 foot(i.model[3]);
      // A lamp's head may hang out over the kerb; nothing stands further out.
      const auto on = std::find_if(sidewalks.begin(), sidewalks.end(), [&](const Footprint& s) { return s.holds(foot, 1.0f); });
      ASSERT_NE(on, sidewalks.end()) << "furniture off the sidewalks at " << foot.x << "," << foot.z;
      for (const Footprint& b : buildings) EXPECT_FALSE(b.holds(foot, 0.3f)) << "inside a building at " << foot.x << "," << foot.z;
      // The crossing sits at the middle of each side; the signal posts at the corners.
      const float cx = (on->minX + on->maxX) * 0.5f, cz = (on->minZ + on->maxZ) * 0.5f;
      const bool nearSideX = std::min(foot.x - on->minX, on->maxX - foot.x) < 2.0f;
      const bool nearSideZ = std::min(foot.z - on->minZ, on->maxZ - foot.z) < 2.0f;
      if (nearSideZ) {
        EXPECT_GT(std::abs(foot.x - cx), 3.0f) << "on the crossing at " << foot.x << "," << foot.z;
      }
      if (nearSideX) {
        EXPECT_GT(std::abs(foot.z - cz), 3.0f) << "on the crossing at " << foot.x << "," << foot.z;
      }
      const float cornerX = std::min(foot.x - on->minX, on->maxX - foot.x);
      const float cornerZ = std::min(foot.z - on->minZ, on->maxZ - foot.z);
      EXPECT_GT(std::hypot(cornerX, cornerZ), 2.0f) << "at a signal post at " << foot.x << "," << foot.z;
    }
  }
  EXPECT_GT(furniture, 0);

  // The world's edge: water under and past the ground, hills and towers beyond it.
  const auto& planes = dressed.shapes(MeshKind::Plane);
  ASSERT_TRUE(std::any_of(planes.begin(), planes.end(), [](const ShapeInstance& i) { return materialOf(i) == Material::Water; }));
  size_t far = 0;
  for (size_t k = 0; k < kMeshKindCount; ++k)
    for (const ShapeInstance& i : dressed.shapes(static_cast<MeshKind>(k)))
      if (materialOf(i) == Material::Far) {
        ++far;
        EXPECT_GT(glm::length(math::Vec2(i.model[3].x, i.model[3].z)), 250.0f) << "past the ground's edge";
      }
  EXPECT_GT(far, 20u);
}

TEST(WheelLook, AWheelTurnsAsItsVehicleRollsAheadAndItsHubShowsIt) {
  scene::SceneRuntime rt;
  auto& car = rt.createObject("Car");
  auto& wheel = rt.createObject("WheelFL", &car);
  wheel.setLocalPosition({-0.85f, 0.0f, 1.4f});
  wheel.setLocalEulerAngles({0.0f, 0.0f, 90.0f});  // the axle along the car's X, as the cars have it
  auto& tyre = wheel.addComponent<graphics::ShapeRenderer>();
  tyre.kind = graphics::ShapeKind::Cylinder;
  tyre.size = {0.7f, 0.25f, 0.7f};

  const auto hubSpoke = [&](const math::Vec3& carAt) {
    car.setLocalPosition(carAt);
    ShapeBatches b;
    b.collect(rt, {.dressing = true});
    EXPECT_EQ(b.shapes(MeshKind::Box).size(), 2u) << "a hub of two spokes";
    return glm::normalize(math::Vec3(b.shapes(MeshKind::Box).at(0).model[0]));
  };
  const math::Vec3 still = hubSpoke({0, 0, 0});
  const float quarterTurn = 0.35f * 3.14159265f * 0.5f;  // metres rolled for a quarter turn of a 0.35 m tyre
  const math::Vec3 rolled = hubSpoke({0, 0, quarterTurn});
  EXPECT_NEAR(glm::dot(still, rolled), 0.0f, 1e-3f) << "a quarter turn";
  EXPECT_NEAR(std::abs(still.x), 0.0f, 1e-3f) << "the spoke turns about the axle (the car's X)";
  // Rolling ahead carries the spoke's top end forwards (+Z), as a rolling wheel's top goes.
  EXPECT_GT(glm::dot(rolled, math::Vec3(0, 0, 1)) * glm::dot(still, math::Vec3(0, 1, 0)), 0.0f);

  ShapeBatches plain;
  plain.collect(rt);
  EXPECT_TRUE(plain.shapes(MeshKind::Box).empty()) << "the plain look has no hubs";
}

TEST(ExplosionLook, OpensWithAFlashAndBurnsOutIntoSmoke) {
  scene::SceneRuntime rt;
  auto& burst = rt.createObject("Explosion").addComponent<graphics::ParticleBurst>();
  burst.count = 30;
  burst.lifetime = 1.2f;
  burst.color = {1.0f, 0.55f, 0.1f, 1.0f};  // the police car's explosion
  burst.play();
  ShapeBatches b;
  b.collect(rt, {.dressing = true});
  ASSERT_EQ(b.particles().size(), 31u) << "the particles and one flash";
  const float flashSize = std::max_element(b.particles().begin(), b.particles().end(), [](const auto& x, const auto& y) {
                            return x.size < y.size;
                          })->size;
  EXPECT_GT(flashSize, burst.size * 5.0f);
  const float firstRed = b.particles().front().color.r;

  for (int i = 0; i < 30; ++i) rt.runFrame(0.02f);  // 0.6 s: the flash is over, the fire cools
  b.collect(rt, {.dressing = true});
  ASSERT_EQ(b.particles().size(), 30u);
  EXPECT_LT(b.particles().front().color.r, firstRed * 0.6f);

  // A burst that is not fire (dust, sparks of the default colour) keeps its colour and has no flash.
  burst.color = {0.7f, 0.65f, 0.55f, 1.0f};
  burst.play();
  b.collect(rt, {.dressing = true});
  EXPECT_EQ(b.particles().size(), 60u);
  EXPECT_FLOAT_EQ(b.particles().back().color.r, 0.7f);
}

TEST(RopeSag, HangsBetweenItsEndsAndMeetsThemExactly) {
  const math::Vec3 a{0, 2, 0}, b{10, 2, 0};
  const float sag = ShapeBatches::ropeSagOf(a, b);
  EXPECT_GT(sag, 0.1f);
  EXPECT_EQ(ShapeBatches::saggingPoint(a, b, sag, 0.0f), a);
  EXPECT_EQ(ShapeBatches::saggingPoint(a, b, sag, 1.0f), b);
  EXPECT_NEAR(ShapeBatches::saggingPoint(a, b, sag, 0.5f).y, 2.0f - sag, 1e-5f);
  // Straight up it hangs less than level; a short rope hardly at all.
  EXPECT_LT(ShapeBatches::ropeSagOf(a, a + math::Vec3(0, 10, 0)), sag);
  EXPECT_LT(ShapeBatches::ropeSagOf(a, a + math::Vec3(0.5f, 0, 0)), 0.05f);

  scene::SceneRuntime rt;
  auto& line = rt.createObject("Rope").addComponent<graphics::LineShape>();
  line.visible = true;
  line.point0 = a;
  line.point1 = b;
  ShapeBatches batches;
  batches.collect(rt, {.ropeSag = true});
  const auto& links = batches.shapes(MeshKind::Cylinder);
  ASSERT_GE(links.size(), 4u);
  // The links join end to end from point 0 to point 1 (the unit cylinder runs along its Y).
  EXPECT_NEAR(glm::distance(apply(links.front().model, {0, -0.5f, 0}), a), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(apply(links.back().model, {0, 0.5f, 0}), b), 0.0f, 1e-4f);
  for (size_t i = 1; i < links.size(); ++i)
    EXPECT_NEAR(glm::distance(apply(links[i - 1].model, {0, 0.5f, 0}), apply(links[i].model, {0, -0.5f, 0})), 0.0f, 1e-4f);
  EXPECT_TRUE(batches.shapes(MeshKind::Box).empty());
}

}  // namespace
}  // namespace hw::render
