// The traffic spawner keeping vehicles around the goat, the lamps of a crossing, and the walk
// area's queries.
#include "city/traffic_spawner.h"
#include "city/ai_vehicle.h"
#include "city/lane_graph.h"
#include "city/traffic_lanes.h"
#include "city/traffic_light.h"
#include "city/walk_area.h"
#include "platform/graphics/line_shape.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/physics/box_shape.h"
#include "rope/ropethrowscript.h"
#include "support/scene_fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace hw::city {
namespace {

using scene::SceneObject;

// A square of four long lanes around the origin (each 200 m) and templates of a car and a bike.
class SpawnerTest : public testing::SceneFixture {
 protected:
  // The lanes form a closed loop: each one's next is the following entry, and the last leads back
  // to lane 0. Lane 1 is the side x = 100, running from z = -100 to z = 100; lane 3 is the side x
  // = -100, running the other way.
  SpawnerTest() {
    SceneObject& net = rt().createObject("Lanes");
    lanes = &net.addComponent<TrafficLanes>();
    LaneGraph g;
    std::string error;
    EXPECT_TRUE(g.parse(nlohmann::json::parse(R"({"lanes": [
        {"from": [-100, 0, -100], "to": [100, 0, -100], "next": [1]},
        {"from": [100, 0, -100], "to": [100, 0, 100], "next": [2]},
        {"from": [100, 0, 100], "to": [-100, 0, 100], "next": [3]},
        {"from": [-100, 0, 100], "to": [-100, 0, -100], "next": [0]}]})"),
                        error))
        << error;
    lanes->setGraph(g);
    goat = &rt().createObject("Player");
    // This is the middle of lane 1. The lanes across its two ends are 100 m away, so a radius of
    // 60 m reaches lane 1 alone, from z = -60 to z = 60.
    goat->setPosition({100.0f, 0.0f, 0.0f});
    carTemplate = &rt().createTemplate("CarT");
    carTemplate->setTag("MovingVehicle");
    carTemplate->setPosition({0.0f, 0.5f, 0.0f});
    carTemplate->addComponent<AIVehicle>().setEnabled(false);  // they stand where they are put
    bikeTemplate = &rt().createTemplate("BikeT");
    bikeTemplate->setTag("red");
    bikeTemplate->addComponent<AIVehicle>().setEnabled(false);
    SceneObject& s = rt().createObject("Spawner");
    spawner = &s.addComponent<TrafficSpawner>();
    spawner->player = goat;
    spawner->cars = {carTemplate};
    spawner->bikes = {bikeTemplate};
    spawner->carCount = 5;
    spawner->bikeCount = 3;
    // Between 10 m and 60 m from the goat, lane 1 offers two stretches of 50 m, ample for 8
    // vehicles 5 m apart. The recycle distance of 80 m lies 20 m beyond the farthest spawn.
    spawner->minSpawnDistance = 10.0f;
    spawner->spawnRadius = 60.0f;
    spawner->recycleDistance = 80.0f;
    spawner->clearance = 5.0f;
  }

  // Cars and bikes are told apart by the tag set on their template, MovingVehicle or red.
  size_t count(std::string_view tag) {
    auto v = spawner->vehicles();
    return static_cast<size_t>(std::count_if(v.begin(), v.end(), [&](SceneObject* o) { return o->tag() == tag; }));
  }

  TrafficLanes* lanes = nullptr;
  SceneObject* goat = nullptr;
  SceneObject* carTemplate = nullptr;
  SceneObject* bikeTemplate = nullptr;
  TrafficSpawner* spawner = nullptr;
};

TEST_F(SpawnerTest, KeepsItsCountsOnLanesAroundTheGoat) {
  frames(60);
  EXPECT_EQ(count("MovingVehicle"), 5u);
  EXPECT_EQ(count("red"), 3u);
  const auto all = spawner->vehicles();
  for (SceneObject* v : all) {
    // The vehicle's own height is taken out because the goat stands at y = 0: a car at (100, 0.5,
    // 30) counts as exactly 30 m away.
    const float d = glm::distance(v->position() - math::Vec3(0.0f, v->position().y, 0.0f), goat->position());
    EXPECT_GE(d, 10.0f);
    EXPECT_LE(d, 60.0f);
    EXPECT_NEAR(std::abs(v->position().x), 100.0f, 1e-3f);  // on the lane x = 100 (the only one in reach)
    EXPECT_GT(glm::dot(v->forward(), math::Vec3(0.0f, 0.0f, 1.0f)), 0.999f);  // facing along it
    EXPECT_EQ(v->component<AIVehicle>()->lane, 1);
    for (SceneObject* w : all)
      if (w != v) {
        EXPECT_GE(glm::distance(v->position(), w->position()), 5.0f);
      }
  }
  EXPECT_NEAR(all.front()->position().y, 0.5f, 1e-4f);  // the template's own height above the lane
}

TEST_F(SpawnerTest, RecyclesFarVehiclesButNotTheOneOnTheRope) {
  frames(60);
  ASSERT_EQ(spawner->vehicles().size(), 8u);
  // The rope holds one of them.
  SceneObject& r = rt().createObject("Rope");
  auto& rope = r.addComponent<rope::ropethrowscript>();
  frame();
  SceneObject* held = spawner->vehicles().front();
  // The rope's hold is written by hand instead of playing a throw. The templates carry no
  // collider, so a box is added to the vehicle to serve as what the rope hit.
  rope.centerHit.collider = &held->addComponent<physics::BoxShape>();
  rope.centerHit.objectRef = held;
  rope.cancelpull = true;
  const auto kept = spawner->vehicles();
  // References are kept instead of raw pointers, because the vehicles may be destroyed in the
  // frames below and a reference to a destroyed one then reads as null.
  const std::vector<scene::ObjectRef> before(kept.begin(), kept.end());

  goat->setPosition({-100.0f, 0.0f, 0.0f});  // the far side of the square
  frames(60);
  for (const scene::ObjectRef& v : before) {
    if (v.get() == nullptr) continue;
    EXPECT_EQ(v.get(), held) << "a far vehicle was kept";
  }
  // The loop above skips vanished vehicles, so it would also pass if the held one had gone. The
  // first reference is the held vehicle, as no frame ran between picking it and copying the list.
  EXPECT_TRUE(before.front());
  EXPECT_EQ(count("MovingVehicle") + count("red"), 8u);
  for (SceneObject* v : spawner->vehicles())
    if (v != held) {
      // From its new place the goat has only lane 3 in reach, so replacements must stand on x =
      // -100.
      EXPECT_NEAR(v->position().x, -100.0f, 1e-3f);
    }
  rope.cancelpull = false;
  rope.centerHit = {};
}

TEST_F(SpawnerTest, WithoutTemplatesOrLanesNothingIsSpawned) {
  // The wanted counts stay at 5 and 3, so only the missing templates can keep the street empty. An
  // empty list and a list holding a null entry are both covered.
  spawner->cars.clear();
  spawner->bikes = {nullptr};
  frames(10);
  EXPECT_TRUE(spawner->vehicles().empty());
  // Now the other half: a usable car template is back, but the graph has no lanes to put it on.
  lanes->setGraph(LaneGraph{});
  spawner->cars = {carTemplate};
  frames(10);
  EXPECT_TRUE(spawner->vehicles().empty());
}

TEST_F(SpawnerTest, CrossingLampsShowTheLightOfEachStreet) {
  LaneGraph g;
  std::string error;
  ASSERT_TRUE(g.parse(nlohmann::json::parse(R"({"crossings": [{"position": [0, 0, 0]}], "lanes": []})"), error));
  lanes->setGraph(g);
  SceneObject& c = rt().createObject("Crossing");
  SceneObject& x = rt().createObject("LampX", &c);
  SceneObject& z = rt().createObject("LampZ", &c);
  auto& lx = x.addComponent<graphics::ShapeRenderer>();
  auto& lz = z.addComponent<graphics::ShapeRenderer>();
  auto& light = c.addComponent<TrafficLight>();
  light.lampsX = {&lx};
  light.lampsZ = {&lz};
  struct Row {
    float until;  // seconds of game time to run to
    LightColour x, z;
  };
  // The ranges do not overlap: green needs red below 0.3 while the other two need it above 0.9,
  // and amber and red are split by the green channel. An unlit or in-between colour matches none.
  const auto colour = [&](LightColour want, const graphics::ShapeRenderer& lamp) {
    const math::Vec4 c4 = lamp.materialColor();
    switch (want) {
      case LightColour::Green: return c4.g > 0.8f && c4.r < 0.3f;
      case LightColour::Amber: return c4.r > 0.9f && c4.g > 0.5f && c4.g < 0.8f;
      case LightColour::Red: return c4.r > 0.9f && c4.g < 0.2f;
    }
    return false;
  };
  // The times must rise from row to row, since the loop only runs the clock forward. They fit 8 s
  // of green and 2 s of amber per street, which the graph text above leaves to the defaults.
  for (Row row : {Row{1.0f, LightColour::Green, LightColour::Red}, Row{9.0f, LightColour::Amber, LightColour::Red},
                  Row{12.0f, LightColour::Red, LightColour::Green}, Row{19.0f, LightColour::Red, LightColour::Amber}}) {
    while (rt().clock().time < row.until) frame();
    SCOPED_TRACE(row.until);
    EXPECT_TRUE(colour(row.x, lx));
    EXPECT_TRUE(colour(row.z, lz));
  }
}

TEST(WalkAreaQueries, NearestWalkablePointWithinReach) {
  scene::SceneRuntime rt;
  game::prepareRuntime(rt);
  auto& area = rt.createObject("Walk").addComponent<WalkArea>();
  // Each rectangle is x and z of one corner, then x and z of the opposite one: the first covers x
  // 0 to 10 and z 0 to 2.
  area.rects = {{0.0f, 0.0f, 10.0f, 2.0f}, {20.0f, 0.0f, 22.0f, 10.0f}};
  area.height = 0.15f;
  EXPECT_EQ(area.triangulationVertices().size(), 8u);
  struct Row {
    math::Vec3 p;
    float reach;
    int mask;
    bool found;
    math::Vec3 at;
  };
  // Reach is measured to the closest point in three dimensions. From z = 4 the edge at z = 2 is 2
  // m off, so 2.5 finds it and 1.5 does not; from y = 3.15 the area at 0.15 is 3 m down, beyond a
  // reach of 2.
  const Row rows[] = {
      {{5.0f, 0.15f, 1.0f}, 0.1f, 1, true, {5.0f, 0.15f, 1.0f}},    // on it
      {{5.0f, 0.15f, 4.0f}, 2.5f, 1, true, {5.0f, 0.15f, 2.0f}},    // 2 m off its edge
      {{5.0f, 0.15f, 4.0f}, 1.5f, 1, false, {}},                    // out of reach
      {{19.0f, 0.15f, 5.0f}, 5.0f, 1, true, {20.0f, 0.15f, 5.0f}},  // the nearer of two
      {{5.0f, 0.15f, 1.0f}, 5.0f, 2, false, {}},                    // another area kind
      {{5.0f, 3.15f, 1.0f}, 2.0f, 1, false, {}},                    // 3 m above it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.p.x << "," << row.p.y << "," << row.p.z << " reach " << row.reach);
    auto got = area.samplePosition(row.p, row.reach, row.mask);
    ASSERT_EQ(got.has_value(), row.found);
    if (got) {
      EXPECT_EQ(*got, row.at);
    }
  }
}

}  // namespace
}  // namespace hw::city
