// The finished look's parts that run without a GL: the glass the shipped vehicles get, the jet's
// flame as a stream, and the evening made from the city's day.
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/graphics/sun_light.h"
#include "render/look/materials.h"
#include "render/look/time_of_day.h"
#include "render/shape_batches.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace hw::render {
namespace {

int materialNumber(const ShapeInstance& i) { return static_cast<int>(i.look.x + 0.5f); }

/// A shipped resource's object tree with only what draws: this binary knows none of the game's
/// classes, and the look reads only the shapes, their objects' names and the tree.
void keepShapesOnly(nlohmann::json& o) {
  if (o.contains("components")) {
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& c : o["components"])
      if (c.value("type", "") == "ShapeRenderer") kept.push_back(c);
    o["components"] = kept;
  }
  if (!o.contains("children")) return;
  nlohmann::json children = nlohmann::json::array();
  for (auto& c : o["children"]) {
    if (c.contains("from")) continue;  // a figure placed in it (an officer)
    keepShapesOnly(c);
    children.push_back(c);
  }
  o["children"] = children;
}

struct VehicleCase {
  const char* resource;
  int cabins;  // boxes drawn as a cabin with windows round its sides
  int panes;   // boxes drawn as a whole pane (a windscreen)
};

class ShippedVehicleGlass : public testing::PlatformFixture, public ::testing::WithParamInterface<VehicleCase> {};

TEST_P(ShippedVehicleGlass, EachVehicleHasItsCabinAndWindscreenAsGlassAndNothingElse) {
  const VehicleCase& c = GetParam();
  std::ifstream in(std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "resources" / (std::string(c.resource) + ".json"));
  nlohmann::json vehicle = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(vehicle.is_object()) << c.resource;
  keepShapesOnly(vehicle);
  const nlohmann::json scene = {{"objects", nlohmann::json::array({vehicle})}};
  ASSERT_TRUE(rt().loadSceneFromText(scene.dump(), "vehicle.json", "Vehicle")) << rt().lastLoadError();
  ShapeBatches b;
  b.collect(rt(), {.dressing = true, .vehicleGlass = true});
  int cabins = 0, panes = 0;
  for (const ShapeInstance& i : b.shapes(MeshKind::Box)) {
    if (materialNumber(i) != static_cast<int>(look::Material::VehicleGlass)) continue;
    (i.look.y > 0.5f ? panes : cabins) += 1;
    // Glass sits high on the vehicle: never a door, a rider or the body below the windows.
    EXPECT_GT(i.model[3].y, 0.8f);
  }
  EXPECT_EQ(cabins, c.cabins);
  EXPECT_EQ(panes, c.panes);
  // The plain look (low quality) paints no glass.
  ShapeBatches plain;
  plain.collect(rt(), {.dressing = true});
  for (const ShapeInstance& i : plain.shapes(MeshKind::Box))
    EXPECT_NE(materialNumber(i), static_cast<int>(look::Material::VehicleGlass));
}

INSTANTIATE_TEST_SUITE_P(Vehicles, ShippedVehicleGlass,
                         ::testing::Values(VehicleCase{"city/traffic_car_blue", 1, 1}, VehicleCase{"city/traffic_car_red", 1, 1},
                                           VehicleCase{"city/parked_car_grey", 1, 1}, VehicleCase{"police/police_car", 1, 1},
                                           VehicleCase{"city/bike_red", 0, 1}),
                         [](const auto& info) {
                           std::string n = info.param.resource;
                           for (char& ch : n)
                             if (ch == '/') ch = '_';
                           return n;
                         });

TEST(FlameLook, AStreamFlowsWhileShownBurnsWhiteHotAtTheNozzleAndNeverFlashes) {
  scene::SceneRuntime rt;
  auto& nozzle = rt.createObject("Flame");
  auto& flame = nozzle.addComponent<graphics::ParticleBurst>();
  flame.rate = 60.0f;
  flame.count = 0;
  flame.lifetime = 0.5f;
  flame.color = {1.0f, 0.55f, 0.1f, 0.85f};  // fire's colour: an explosion of it would flash
  flame.emitVelocity = {0.0f, -2.0f, 0.0f};
  flame.ownRandom = true;
  for (int i = 0; i < 12; ++i) rt.runFrame(1.0f / 60.0f);
  ShapeBatches b;
  b.collect(rt, {.dressing = true});
  ASSERT_FALSE(b.particles().empty());
  EXPECT_EQ(b.particles().size(), flame.particles().size()) << "a stream adds no flash";
  const ParticleInstance& oldest = b.particles().front();
  const ParticleInstance& youngest = b.particles().back();
  EXPECT_GT(youngest.color.b, oldest.color.b + 0.2f) << "white-hot where it leaves, redder as it thins";
  EXPECT_LT(oldest.position.y, youngest.position.y) << "thrown out downwards";

  // Held for a second it keeps about rate x lifetime alive: a steady flame, not a growing heap.
  for (int i = 0; i < 60; ++i) rt.runFrame(1.0f / 60.0f);
  EXPECT_NEAR(static_cast<float>(flame.particles().size()), 60.0f * 0.5f, 3.0f);

  nozzle.setActive(false);  // the jet's power ends: the flame object is hidden
  b.collect(rt, {.dressing = true});
  EXPECT_TRUE(b.particles().empty());
}

TEST(EveningLight, TheSunSetsLowAndWarmOnItsOwnBearingAndTheLampsComeOn) {
  const graphics::SunLight citySun;  // the city's sun is the default one
  look::Lighting day;
  day.sunTravel = glm::normalize(citySun.direction);
  const look::Lighting evening = look::eveningOf(day);

  EXPECT_NEAR(glm::length(evening.sunTravel), 1.0f, 1e-5f);
  EXPECT_NEAR(std::asin(-evening.sunTravel.y), glm::radians(look::kEveningSunDegrees), 1e-4f);
  const auto bearing = [](const math::Vec3& v) { return glm::normalize(math::Vec2(v.x, v.z)); };
  EXPECT_NEAR(glm::dot(bearing(evening.sunTravel), bearing(day.sunTravel)), 1.0f, 1e-5f) << "it sets where it shone";
  EXPECT_GT(evening.sunColor.r, evening.sunColor.b + 0.4f) << "a warm sun";
  EXPECT_GT(evening.horizonColor.r, evening.horizonColor.b) << "an orange horizon";
  EXPECT_GT(evening.skyColor.b, evening.skyColor.r) << "a dusk-blue sky overhead";

  EXPECT_LT(look::nightOf(day.sunTravel), 0.05f) << "by day the lamps are off";
  EXPECT_GT(look::nightOf(evening.sunTravel), 0.7f) << "at evening they are on";
  // A sun straight overhead still sets somewhere.
  look::Lighting noon;
  noon.sunTravel = {0.0f, -1.0f, 0.0f};
  EXPECT_NEAR(look::eveningOf(noon).sunTravel.y, -std::sin(glm::radians(look::kEveningSunDegrees)), 1e-5f);
}

}  // namespace
}  // namespace hw::render
