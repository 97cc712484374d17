#include "platform/nav/nav_mesh_service.h"

#include "platform/log/log.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "support/platform_fixture.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

namespace hw::nav {
namespace {

constexpr uint32_t kSidewalk = areaBit(Area::Sidewalk);
constexpr uint32_t kCrossing = areaBit(Area::Crossing);
constexpr uint32_t kRoad = areaBit(Area::Road);
constexpr uint32_t kWalkers = kSidewalk | kCrossing;

// A street 40 m long along X: a road between z -5 and 5 on the ground, a sidewalk 0.15 m high
// on either side, a crossing painted over the road at x 8 ... 12 and a building on the south
// sidewalk.
constexpr float kKerb = 0.15f;
constexpr float kRoadHalf = 5.0f;
constexpr float kCrossingMinX = 8.0f, kCrossingMaxX = 12.0f;

class NavMeshTest : public testing::PlatformFixture {
 protected:
  NavMeshTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
    nav().setCacheDir(cacheDir_);
  }

  NavMeshService& nav() { return *rt().service<NavMeshService>(); }

  scene::SceneObject& box(const std::string& name, const math::Vec3& centre, const math::Vec3& size,
                          const std::string& area) {
    scene::SceneObject& o = rt().createObject(name);
    o.setPosition(centre);
    o.addComponent<physics::BoxShape>().size = size;
    if (!area.empty()) o.addComponent<NavArea>().area = area;
    return o;
  }

  void street() {
    box("Ground", {0, -0.1f, 0}, {40, 0.2f, 40}, "road");
    box("South walk", {0, kKerb / 2, -12.5f}, {40, kKerb, 15}, "sidewalk");
    box("North walk", {0, kKerb / 2, 12.5f}, {40, kKerb, 15}, "sidewalk");
    auto& crossing = rt().createObject("Crossing");
    crossing.setPosition({(kCrossingMinX + kCrossingMaxX) / 2, 0, 0});
    auto& mark = crossing.addComponent<NavArea>();
    mark.area = "crossing";
    mark.size = {kCrossingMaxX - kCrossingMinX, 1.0f, 2 * kRoadHalf};
    box("Building", {-10, kKerb + 2, -12}, {4, 4, 4}, "");
  }

  NavAgent& agent(const math::Vec3& at, float speed = 2.0f, float stopping = 0.0f) {
    auto& o = rt().createObject("Walker");
    o.setPosition(at);
    auto& a = o.addComponent<NavAgent>();
    a.speed = speed;
    a.stoppingDistance = stopping;
    a.refresh();
    return a;
  }

  // Frames until the agent arrives (or `limit` frames pass); returns the frames run.
  int walk(NavAgent& a, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (a.arrived()) return i;
      frame();
    }
    return limit;
  }

  hw::testing::TempDir scratch_{"hornwild-nav"};
  std::filesystem::path cacheDir_ = scratch_ / "cache";  // made by the service when it first writes
};

TEST_F(NavMeshTest, BuildsTheStreetWithItsAreasAndNoRoof) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_EQ(nav().source(), NavMeshService::Source::Built);
  const NavTriangulation t = nav().triangulation();
  ASSERT_FALSE(t.vertices.empty());
  ASSERT_EQ(t.indices.size(), t.areas.size() * 3);
  for (Area a : {Area::Sidewalk, Area::Crossing, Area::Road})
    EXPECT_NE(std::find(t.areas.begin(), t.areas.end(), a), t.areas.end()) << areaName(a);
  for (const math::Vec3& v : t.vertices) {
    EXPECT_LT(v.y, 1.0f);  // the building's roof is no walking ground
    EXPECT_LE(std::abs(v.x), 20.01f);
    EXPECT_LE(std::abs(v.z), 20.01f);
  }
  // The building stands on the south walk: nothing walkable inside its footprint.
  const auto inside = nav().nearestPoint({-10, kKerb, -12}, 1.0f, kAllAreas);
  EXPECT_FALSE(inside.has_value()) << inside->position.x << "," << inside->position.y << "," << inside->position.z;
}

TEST_F(NavMeshTest, NearestPointKeepsToTheAreasOfTheMask) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  struct Case {
    math::Vec3 point;
    float maxDistance;
    uint32_t mask;
    bool found;
    Area area;
  };
  const std::vector<Case> cases{
      {{0, 0, 0}, 1.0f, kRoad, true, Area::Road},
      {{0, 0, 3}, 3.0f, kSidewalk, true, Area::Sidewalk},  // the nearest kerb, not the road under it
      {{0, 0, -3}, 3.0f, kSidewalk, true, Area::Sidewalk},
      {{0, 0, 0}, 2.0f, kSidewalk, false, Area::Sidewalk},  // 5 m from any sidewalk
      {{7, 0, 0}, 1.5f, kWalkers, true, Area::Crossing},
      {{10, 0, 0}, 0.5f, kRoad, false, Area::Road},  // the crossing is no road
      {{10, 0, 0}, 0.5f, kCrossing, true, Area::Crossing},
      {{0, 30, 12}, 2.0f, kAllAreas, false, Area::Sidewalk},  // high above the mesh
      {{0, kKerb, 12}, 0.5f, kAllAreas, true, Area::Sidewalk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z << " mask " << c.mask);
    const auto hit = nav().nearestPoint(c.point, c.maxDistance, c.mask);
    ASSERT_EQ(hit.has_value(), c.found);
    if (!hit) continue;
    EXPECT_EQ(hit->area, c.area);
    EXPECT_LE(hit->distance, c.maxDistance);
    if (c.mask == kSidewalk) {
      EXPECT_GE(std::abs(hit->position.z), kRoadHalf - 0.3f);  // within a cell of the kerb
    }
    if (c.area == Area::Crossing) {
      EXPECT_GE(hit->position.x, kCrossingMinX - 0.35f);
      EXPECT_LE(hit->position.x, kCrossingMaxX + 0.35f);
    }
  }
}

// A search distance is only an upper bound: a huge one (as a crafted walk area's bounds give)
// finds what a sensible one finds, and a point far off the mesh finds its edge, at once.
TEST_F(NavMeshTest, NearestPointSearchDistanceIsBoundedByTheMesh) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  struct Case {
    math::Vec3 point;
    float maxDistance;
    bool found;
    float distance;  // metres to the hit, when found
  };
  const float edge = 1.46e9f - 20.0f;  // from the point far east to the street's east end
  const std::vector<Case> cases{
      {{0, 0, 3}, 1.46e9f, true, 0.1f},       // the road under it, as with 1 m
      {{0, 0, 3}, 3.0e38f, true, 0.1f},       // near the largest float
      {{0, 100, 12}, 1.46e9f, true, 99.85f},  // straight down onto the sidewalk
      {{1.46e9f, 0, 0}, 1.0e3f, false, 0.0f},
      {{1.46e9f, 0, 0}, 1.46e9f, true, edge},
      {{-3.0e38f, 0, -3.0e38f}, 1.0e6f, false, 0.0f},
      {{0, 0, std::numeric_limits<float>::infinity()}, 5.0f, false, 0.0f},
      {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 5.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z << " within "
                                      << c.maxDistance);
    const auto hit = nav().nearestPoint(c.point, c.maxDistance, kSidewalk | kRoad);
    ASSERT_EQ(hit.has_value(), c.found);
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, c.distance, c.distance * 1e-5f + 0.05f);
    EXPECT_LE(std::abs(hit->position.x), 20.01f);
    EXPECT_LE(std::abs(hit->position.z), 20.01f);
  }
  // The bounded search keeps Detour's own choice where both can run.
  for (const math::Vec3 p : {math::Vec3(0, 0, 3), math::Vec3(-19, 0.5f, 19), math::Vec3(10, 0, -6)}) {
    const auto near = nav().nearestPoint(p, 8.0f, kAllAreas);
    const auto huge = nav().nearestPoint(p, 1.46e9f, kAllAreas);
    ASSERT_TRUE(near && huge);
    EXPECT_EQ(near->position, huge->position);
  }
}

TEST_F(NavMeshTest, APathAcrossTheRoadGoesThroughTheCrossing) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  const math::Vec3 from{-6, kKerb, -8}, to{-6, kKerb, 8};
  const NavPath walkers = nav().findPath(from, to, kWalkers);
  ASSERT_TRUE(walkers.complete);
  EXPECT_NE(std::find(walkers.areas.begin(), walkers.areas.end(), Area::Crossing), walkers.areas.end());
  EXPECT_EQ(std::find(walkers.areas.begin(), walkers.areas.end(), Area::Road), walkers.areas.end());
  float longest = 0.0f;
  for (size_t i = 1; i < walkers.corners.size(); ++i) {
    const math::Vec3 a = walkers.corners[i - 1], b = walkers.corners[i];
    longest = std::max(longest, std::abs(b.x - a.x));
    // Wherever the way is over the road, it is inside the crossing's stripe.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      const math::Vec3 p = a + (b - a) * t;
      if (std::abs(p.z) < kRoadHalf - 0.4f) {
        EXPECT_GE(p.x, kCrossingMinX - 0.4f) << "corner " << i;
        EXPECT_LE(p.x, kCrossingMaxX + 0.4f) << "corner " << i;
      }
    }
  }
  EXPECT_GT(longest, 12.0f);  // it went east to the crossing and back

  // Allowed on the road, the way is straight across.
  const NavPath anyone = nav().findPath(from, to, kAllAreas);
  ASSERT_TRUE(anyone.complete);
  for (const math::Vec3& c : anyone.corners) EXPECT_NEAR(c.x, -6.0f, 0.5f);

  // Without the crossing's area there is no way over: the path ends at the kerb.
  const NavPath sidewalkOnly = nav().findPath(from, to, kSidewalk);
  EXPECT_FALSE(sidewalkOnly.complete);
}

TEST_F(NavMeshTest, AgentWalksToItsDestinationThroughTheCrossing) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  for (float stopping : {0.0f, 1.0f, 3.0f}) {
    SCOPED_TRACE(stopping);
    NavAgent& a = agent({-6, kKerb, -8}, 3.0f, stopping);
    ASSERT_TRUE(a.isOnNavMesh());
    EXPECT_FALSE(a.pathPending());
    const math::Vec3 goal{-6, kKerb, 8};
    ASSERT_TRUE(a.setDestination(goal));
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.hasPath());
    frame();
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    const float first = a.remainingDistance();
    EXPECT_GT(first, 16.0f + 20.0f);  // the long way round, past x 8 and back
    EXPECT_GT(glm::length(a.desiredVelocity()), 1.0f);
    frames(50);
    EXPECT_LT(a.remainingDistance(), first - 2.0f);
    const int took = walk(a, 2000);
    ASSERT_LT(took, 2000);
    EXPECT_TRUE(a.arrived());
    EXPECT_LE(a.remainingDistance(), stopping + 0.1f);
    EXPECT_NEAR(math::distance(a.object().position(), goal), stopping, 0.15f);
    EXPECT_EQ(a.desiredVelocity(), math::Vec3(0.0f));
    rt().destroyNow(&a.object());
  }
}

TEST_F(NavMeshTest, RemainingExceedsAgreesWithTheWholePathsLengthAlongTheWay) {
  // A slalom between four walls: many more corners than the crowd keeps ahead of an agent.
  box("Square", {0, kKerb / 2, 0}, {40, kKerb, 40}, "sidewalk");
  for (int i = 0; i < 4; ++i) {
    const float x = -10.0f + 6.0f * static_cast<float>(i);
    const float z = i % 2 ? 7.0f : -7.0f;
    box("Wall", {x, kKerb + 1, z}, {1, 2, 26}, "");
  }
  ASSERT_TRUE(nav().build(rt()));
  ASSERT_GT(nav().findPath({-15, kKerb, 0}, {15, kKerb, 0}, kAllAreas).corners.size(), 6u);
  NavAgent& a = agent({-15, kKerb, 0}, 3.0f, 0.5f);
  ASSERT_TRUE(a.setDestination({15, kKerb, 0}));
  frame();
  int asked = 0;
  for (int f = 0; f < 600 && !a.arrived(); f += 10) {
    // Asked before the exact length is known, which is when the next corners may answer.
    for (float d : {0.0f, 4.0f, 10.0f, 20.0f, 40.0f, 60.0f, 120.0f}) {
      frame();
      const bool quick = a.remainingExceeds(d);
      EXPECT_EQ(quick, a.remainingDistance() > d) << "frame " << f << ", d " << d << ", left " << a.remainingDistance();
      ++asked;
    }
    frames(3);
  }
  EXPECT_GT(asked, 20);
}

TEST_F(NavMeshTest, AgentStaysOffTheRoadUntilTheCrossing) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  NavAgent& a = agent({-6, kKerb, -8});
  ASSERT_TRUE(a.setDestination({-6, kKerb, 8}));
  for (int i = 0; i < 2000 && !a.arrived(); ++i) {
    frame();
    const math::Vec3 p = a.object().position();
    if (std::abs(p.z) < kRoadHalf - 0.5f) {
      ASSERT_GE(p.x, kCrossingMinX - 0.5f) << "frame " << i;
      ASSERT_LE(p.x, kCrossingMaxX + 0.5f) << "frame " << i;
    }
  }
  EXPECT_TRUE(a.arrived());
}

TEST_F(NavMeshTest, IdleAgentALittleOffItsAreasStaysWhereItWasPut) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  const math::Vec3 put{-6, 0, -4};  // on the road, a metre from the kerb
  NavAgent& a = agent(put);
  EXPECT_TRUE(a.isOnNavMesh());
  frames(20);
  EXPECT_EQ(a.object().position(), put);
  ASSERT_TRUE(a.setDestination({-6, kKerb, -12}));
  frames(100);
  EXPECT_LT(a.object().position().z, -6.0f);
  EXPECT_NEAR(a.object().position().y, kKerb, 0.2f);
}

TEST_F(NavMeshTest, AgentNumbersThatAreNotUsableAreReplaced) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  struct Case {
    const char* what;
    float NavAgent::*field;
    float value;
    bool walks;
  };
  const std::vector<Case> cases{
      {"speed not a number", &NavAgent::speed, NAN, false},    // no speed: it stays
      {"radius infinite", &NavAgent::radius, INFINITY, true},  // the usual radius
      {"height not a number", &NavAgent::height, NAN, true},
      {"acceleration infinite", &NavAgent::acceleration, INFINITY, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavAgent& a = agent({-6, kKerb, -8});
    a.*c.field = c.value;
    a.refresh();
    ASSERT_TRUE(a.setDestination({6, kKerb, -8}));
    frames(60);
    const math::Vec3 p = a.object().position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(p.x > -5.5f, c.walks) << p.x;
    rt().destroyNow(&a.object());
  }
}

TEST_F(NavMeshTest, DestinationOffTheMaskIsRefused) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  NavAgent& a = agent({-6, kKerb, -8});
  EXPECT_FALSE(a.setDestination({0, 0, 0}));  // the middle of the road
  EXPECT_TRUE(log::captured("no walkable area of its mask"));
  EXPECT_FALSE(a.pathPending());
  EXPECT_FALSE(a.hasPath());
  a.areaMask = static_cast<int>(kAllAreas);
  a.refresh();
  EXPECT_TRUE(a.setDestination({0, 0, 0}));
}

// A person off its area asks for a destination every frame: one warning, not one a frame, until
// it finds a way again.
TEST_F(NavMeshTest, RefusedDestinationsAreWarnedOnceUntilAWayIsFound) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  NavAgent& a = agent({-6, kKerb, -8});
  auto warnings = [] {
    size_t n = 0;
    for (const std::string& line : log::capturedLines())
      n += line.find("no walkable area of its mask") != std::string::npos;
    return n;
  };
  log::clearCaptured();
  for (int i = 0; i < 30; ++i) {
    EXPECT_FALSE(a.setDestination({0, 0, 0}));
    frames(1);
  }
  EXPECT_EQ(warnings(), 1u);
  ASSERT_TRUE(a.setDestination({6, kKerb, -8}));
  frames(5);
  ASSERT_TRUE(a.hasPath());
  EXPECT_FALSE(a.setDestination({0, 0, 0}));
  EXPECT_EQ(warnings(), 2u);
}

TEST_F(NavMeshTest, TwoAgentsWalkingAtEachOtherPassWithoutTouching) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  NavAgent& west = agent({-12, kKerb, -8});
  NavAgent& east = agent({12, kKerb, -8});
  ASSERT_TRUE(west.setDestination({12, kKerb, -8}));
  ASSERT_TRUE(east.setDestination({-12, kKerb, -8}));
  float closest = 1e9f;
  float sidestep = 0.0f;
  for (int i = 0; i < 1500 && !(west.arrived() && east.arrived()); ++i) {
    frame();
    const math::Vec3 w = west.object().position(), e = east.object().position();
    closest = std::min(closest, glm::length(math::Vec3(w.x - e.x, 0, w.z - e.z)));
    sidestep = std::max({sidestep, std::abs(w.z + 8), std::abs(e.z + 8)});
  }
  EXPECT_TRUE(west.arrived());
  EXPECT_TRUE(east.arrived());
  EXPECT_GT(closest, west.radius + east.radius - 0.1f);
  EXPECT_GT(sidestep, 0.2f);  // someone stepped aside
}

TEST_F(NavMeshTest, MotorMovesAnAgentThatOnlySteers) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  NavAgent& a = agent({-6, kKerb, -8}, 3.0f, 0.5f);
  a.updatePosition = false;
  a.updateRotation = false;
  auto& motor = a.object().addComponent<CharacterMotor>();
  ASSERT_TRUE(a.setDestination({-6, kKerb, 8}));
  float lowest = 1.0f;
  for (int i = 0; i < 3000 && !a.arrived(); ++i) {
    frame();
    motor.move(a.desiredVelocity(), false, false);
    lowest = std::min(lowest, a.object().position().y);
  }
  EXPECT_TRUE(a.arrived());
  EXPECT_NEAR(a.object().position().z, 8.0f, 1.0f);
  EXPECT_NEAR(a.object().position().x, -6.0f, 1.0f);
  EXPECT_NEAR(a.object().position().y, kKerb, 0.1f);   // back up on the far kerb
  EXPECT_LT(lowest, a.object().position().y - 0.04f);  // down on the crossing on the way
}

TEST_F(NavMeshTest, DisabledAgentStandsAndWalksOnWhenEnabled) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  NavAgent& a = agent({-12, kKerb, -8});
  ASSERT_TRUE(a.setDestination({12, kKerb, -8}));
  frames(20);
  const float x = a.object().position().x;
  EXPECT_GT(x, -12.0f);
  a.setEnabled(false);
  EXPECT_EQ(nav().nearAgents(), 0u);
  frames(20);
  EXPECT_FLOAT_EQ(a.object().position().x, x);
  EXPECT_EQ(a.desiredVelocity(), math::Vec3(0.0f));
  a.setEnabled(true);
  frames(20);
  EXPECT_GT(a.object().position().x, x + 0.5f);
  EXPECT_TRUE(a.setDestination({12, kKerb, -8}));
}

TEST_F(NavMeshTest, AgentsPresentBeforeTheBuildJoinTheCrowd) {
  street();
  NavAgent& a = agent({-12, kKerb, -8});
  EXPECT_FALSE(a.isOnNavMesh());
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_EQ(nav().nearAgents(), 1u);
  nav().clear();
  EXPECT_FALSE(a.isOnNavMesh());
  ASSERT_TRUE(a.setDestination({-8, kKerb, -8}));  // straight line again
  frames(100);
  EXPECT_NEAR(a.object().position().x, -8.0f, 1e-3);
}

TEST_F(NavMeshTest, FarAgentsUpdateEveryFewFrames) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  nav().farDistance = 10.0f;
  nav().farUpdateInterval = 4;
  auto& cam = rt().createObject("Camera");
  cam.setPosition({-14, 2, -8});
  rt().setCamera(&cam);
  NavAgent& near = agent({-12, kKerb, -8});
  NavAgent& far = agent({14, kKerb, 8});
  ASSERT_TRUE(near.setDestination({0, kKerb, -8}));
  ASSERT_TRUE(far.setDestination({-4, kKerb, 8}));
  frames(8);
  EXPECT_EQ(nav().nearAgents(), 1u);
  EXPECT_EQ(nav().farAgents(), 1u);
  int nearMoves = 0, farMoves = 0;
  for (int i = 0; i < 40; ++i) {
    const math::Vec3 n = near.object().position(), f = far.object().position();
    frame();
    nearMoves += near.object().position() != n;
    farMoves += far.object().position() != f;
  }
  EXPECT_EQ(nearMoves, 40);
  EXPECT_EQ(farMoves, 10);
  // Far agents still cover the same ground in the same time.
  EXPECT_NEAR(math::distance(far.object().position(), {14, kKerb, 8}),
              math::distance(near.object().position(), {-12, kKerb, -8}), 0.5f);
  // With the camera at the far one, the two change crowds.
  cam.setPosition(far.object().position() + math::Vec3(0, 2, 0));
  frame();
  EXPECT_EQ(nav().nearAgents(), 1u);
  EXPECT_EQ(nav().farAgents(), 1u);
  for (int i = 0; i < 8; ++i) {
    const math::Vec3 f = far.object().position();
    frame();
    EXPECT_NE(far.object().position(), f) << i;
  }
}

// The budgets: the nearest agents are in the every-frame crowd, the next in the middle one, the
// rest walk their own paths; those still keep to their areas, move every frame and arrive.
TEST_F(NavMeshTest, BudgetsKeepTheNearestInTheCrowdsAndTheRestWalkAlone) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  nav().nearBudget = 2;
  nav().middleBudget = 1;
  auto& cam = rt().createObject("Camera");
  cam.setPosition({-19, 2, -8});
  rt().setCamera(&cam);
  std::vector<NavAgent*> walkers;
  for (float x : {-16.0f, -13.0f, -6.0f, 0.0f, 4.0f}) {
    NavAgent& a = agent({x, kKerb, -8}, 2.0f, 0.2f);
    ASSERT_TRUE(a.setDestination({x, kKerb, 8}));  // across the road: through the crossing
    walkers.push_back(&a);
  }
  frame();
  EXPECT_EQ(nav().nearAgents(), 2u);
  EXPECT_EQ(nav().farAgents(), 1u);
  EXPECT_EQ(nav().walkerAgents(), 2u);
  NavAgent& last = *walkers.back();
  int lastMoves = 0;
  for (int i = 0; i < 3000; ++i) {
    const math::Vec3 was = last.object().position();
    frame();
    lastMoves += last.object().position() != was ? 1 : 0;
    for (NavAgent* a : walkers) {
      const math::Vec3 p = a->object().position();
      const bool onRoad = std::abs(p.z) < kRoadHalf - 0.5f;  // then only ever over the crossing
      ASSERT_TRUE(!onRoad || (p.x > kCrossingMinX - 0.5f && p.x < kCrossingMaxX + 0.5f))
          << p.x << "," << p.z << " at frame " << i;
    }
    if (std::all_of(walkers.begin(), walkers.end(), [](NavAgent* a) { return a->arrived(); })) break;
  }
  for (NavAgent* a : walkers) {
    EXPECT_TRUE(a->arrived()) << a->object().position().x << "," << a->object().position().z;
    EXPECT_NEAR(a->object().position().z, 8.0f, 0.5f);
  }
  EXPECT_GT(lastMoves, 60) << "a far walker moves every frame it walks";
  // A person a rule reads every step is near wherever it is; without a camera all are.
  for (NavAgent* a : walkers) ASSERT_TRUE(a->setDestination(a->object().position() + math::Vec3(0, 0, 4)));
  last.alwaysNear = true;
  frame();
  EXPECT_EQ(nav().nearAgents(), 3u);
  EXPECT_EQ(nav().walkerAgents(), 1u);
  rt().setCamera(nullptr);
  frame();
  EXPECT_EQ(nav().nearAgents(), 5u);
}

// Far walkers past exactBodyDistance have bodies pushed rarely; nearer ones, and every one a rule
// reads each step, have bodies that follow them every frame.
TEST_F(NavMeshTest, OnlyFarWalkersFarFromTheCameraHaveRarelyPushedBodies) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  nav().nearBudget = 1;
  nav().middleBudget = 1;
  nav().exactBodyDistance = 12.0f;
  auto& cam = rt().createObject("Camera");
  cam.setPosition({-19, 2, -8});
  rt().setCamera(&cam);
  std::vector<physics::PhysicsBody*> bodies;
  for (float x : {-17.0f, -15.0f, -10.0f, 4.0f, 12.0f}) {  // near, middle, walker within reach, two beyond
    NavAgent& a = agent({x, kKerb, -8});
    auto& body = a.object().addComponent<physics::PhysicsBody>();
    body.setKinematic(true);
    a.object().addComponent<physics::BoxShape>().size = {0.5f, 1.8f, 0.5f};
    ASSERT_TRUE(a.setDestination({x + 2.0f, kKerb, -8}));
    bodies.push_back(&body);
  }
  frames(2);  // into the bands, then their bodies
  ASSERT_EQ(nav().walkerAgents(), 3u);
  auto rare = [&] {
    std::vector<bool> r;
    for (auto* b : bodies) r.push_back(b->rarePush());
    return r;
  };
  EXPECT_EQ(rare(), (std::vector<bool>{false, false, false, true, true}));
  auto& last = *bodies.back()->object().component<NavAgent>();
  last.alwaysNear = true;  // one a rule reads every step: near, its body exact
  frame();
  EXPECT_EQ(rare(), (std::vector<bool>{false, false, false, true, false}));
  rt().setCamera(nullptr);  // no camera: all near
  frame();
  EXPECT_EQ(rare(), (std::vector<bool>(5, false)));
  rt().setCamera(&cam);
  frames(2);
  EXPECT_TRUE(bodies[3]->rarePush());
  bodies[3]->object().component<NavAgent>()->setEnabled(false);  // out of the crowds: exact again
  EXPECT_FALSE(bodies[3]->rarePush());
}

TEST_F(NavMeshTest, ManyAgentsGrowTheCrowd) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 150; ++i) {
    const float x = -18.0f + static_cast<float>(i % 30) * 1.2f;
    const float z = i < 75 ? -8.0f - static_cast<float>(i / 30) : 8.0f + static_cast<float>((i - 75) / 30);
    agents.push_back(&agent({x, kKerb, z}));
  }
  EXPECT_EQ(nav().nearAgents(), 150u);
  for (NavAgent* a : agents) ASSERT_TRUE(a->isOnNavMesh()) << a->object().position().x;
  // The last of the back row walks out behind it.
  NavAgent& last = *agents[74];
  const math::Vec3 from = last.object().position();
  ASSERT_TRUE(last.setDestination(from + math::Vec3(0, 0, -6)));
  frames(150);
  EXPECT_LT(last.object().position().z, from.z - 3.0f);
  for (NavAgent* a : agents) EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(NavMeshTest, RandomPointsLieOnTheMeshAndRepeatWithTheSeed) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  struct Case {
    uint32_t mask;
    Area only;
  };
  for (const Case c : {Case{kSidewalk, Area::Sidewalk}, Case{kCrossing, Area::Crossing}, Case{kRoad, Area::Road}}) {
    SCOPED_TRACE(areaName(c.only));
    math::Random random(7);
    std::vector<math::Vec3> drawn;
    for (int i = 0; i < 100; ++i) {
      const auto p = nav().randomPoint(random, c.mask);
      ASSERT_TRUE(p.has_value());
      const auto hit = nav().nearestPoint(*p, 0.05f, c.mask);
      ASSERT_TRUE(hit.has_value()) << p->x << "," << p->y << "," << p->z;
      EXPECT_EQ(hit->area, c.only);
      drawn.push_back(*p);
    }
    math::Random again(7);
    for (const math::Vec3& p : drawn) EXPECT_EQ(nav().randomPoint(again, c.mask), p);
    // Spread over the area, not heaped on one polygon.
    float minX = 1e9f, maxX = -1e9f;
    for (const math::Vec3& p : drawn) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    EXPECT_GT(maxX - minX, c.only == Area::Crossing ? 2.0f : 20.0f);
  }
}

TEST_F(NavMeshTest, SecondBuildLoadsTheCache) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  ASSERT_EQ(nav().source(), NavMeshService::Source::Built);
  const auto file = nav().cachePath();
  ASSERT_TRUE(std::filesystem::exists(file));
  const NavTriangulation built = nav().triangulation();
  nav().clear();
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_EQ(nav().source(), NavMeshService::Source::Cache);
  EXPECT_EQ(nav().cachePath(), file);
  const NavTriangulation loaded = nav().triangulation();
  EXPECT_EQ(loaded.vertices, built.vertices);
  EXPECT_EQ(loaded.indices, built.indices);

  // Other geometry is another file, built afresh.
  rt().findByName("Building")->setPosition({10, kKerb + 2, -12});
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_EQ(nav().source(), NavMeshService::Source::Built);
  EXPECT_NE(nav().cachePath(), file);
}

TEST_F(NavMeshTest, DamagedCacheIsBuiltAgain) {
  street();
  ASSERT_TRUE(nav().build(rt()));
  const auto file = nav().cachePath();
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(good.size(), 200u);
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5a);
  std::string header = good;
  header[9] = static_cast<char>(header[9] ^ 1);  // the version
  const std::vector<Damage> damages{
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 3)},
      {"one byte flipped", flipped},
      {"other version", header},
      {"padded", good + "xyz"},
      {"not ours", std::string(good.size(), 'A')},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << d.bytes;
    }
    log::clearCaptured();
    nav().clear();
    ASSERT_TRUE(nav().build(rt()));
    EXPECT_EQ(nav().source(), NavMeshService::Source::Built);
    EXPECT_TRUE(log::captured("is unusable"));
    EXPECT_TRUE(nav().nearestPoint({0, 0, 0}, 1.0f, kRoad).has_value());
    nav().clear();
    ASSERT_TRUE(nav().build(rt()));  // the rebuilt file replaced the damaged one
    EXPECT_EQ(nav().source(), NavMeshService::Source::Cache);
  }
}

// A mesh baked beside the content is read before the cache and never written or removed; a
// damaged one is passed over for a build of the scene's own.
TEST_F(NavMeshTest, BakedMeshIsReadFirstAndNeverWritten) {
  street();
  const std::filesystem::path bakedDir = scratch_ / "baked";
  nav().setCacheDir(bakedDir);  // what the bake tool does: a build stored under the digest's name
  ASSERT_TRUE(nav().build(rt()));
  const std::filesystem::path bakedFile = nav().cachePath();
  ASSERT_EQ(bakedFile.parent_path(), bakedDir);
  const NavTriangulation built = nav().triangulation();

  nav().setCacheDir(cacheDir_);
  nav().setBakedDirs({scratch_ / "missing", bakedDir});
  nav().clear();
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_EQ(nav().source(), NavMeshService::Source::Baked);
  EXPECT_EQ(nav().cachePath(), bakedFile);
  EXPECT_EQ(nav().triangulation().indices, built.indices);
  EXPECT_FALSE(std::filesystem::exists(cacheDir_)) << "a baked mesh is not copied into the cache";

  // Other geometry has no baked mesh: built and cached as before.
  rt().findByName("Building")->setPosition({10, kKerb + 2, -12});
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_EQ(nav().source(), NavMeshService::Source::Built);
  rt().findByName("Building")->setPosition({-10, kKerb + 2, -12});

  const auto size = std::filesystem::file_size(bakedFile);
  std::filesystem::resize_file(bakedFile, size / 2);
  log::clearCaptured();
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_EQ(nav().source(), NavMeshService::Source::Built);
  EXPECT_TRUE(log::captured("baked mesh"));
  EXPECT_TRUE(std::filesystem::exists(bakedFile)) << "the baked folder is read-only to the game";
  EXPECT_EQ(std::filesystem::file_size(bakedFile), size / 2);
  EXPECT_TRUE(nav().nearestPoint({0, 0, 0}, 1.0f, kRoad).has_value());
}

TEST_F(NavMeshTest, SceneWithoutWalkableGroundHasNoMesh) {
  box("Ground", {0, -0.1f, 0}, {40, 0.2f, 40}, "");  // unmarked: an obstacle
  EXPECT_FALSE(nav().build(rt()));
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_TRUE(log::captured("no walkable ground"));
  EXPECT_FALSE(nav().nearestPoint({0, 0, 0}, 5.0f, kAllAreas).has_value());
  EXPECT_FALSE(nav().randomPoint(rt().random()).has_value());
  EXPECT_TRUE(nav().triangulation().vertices.empty());
  EXPECT_TRUE(nav().findPath({0, 0, 0}, {5, 0, 5}, kAllAreas).corners.empty());
}

TEST_F(NavMeshTest, UnknownAreaNameIsReportedAndBlocks) {
  box("Ground", {0, -0.1f, 0}, {40, 0.2f, 40}, "road");
  box("Lawn", {0, 0.05f, 10}, {10, 0.1f, 10}, "lawn");
  ASSERT_TRUE(nav().build(rt()));
  EXPECT_TRUE(log::captured("NavArea area 'lawn' is not sidewalk, crossing, road or obstacle"));
  EXPECT_FALSE(nav().nearestPoint({0, 0.1f, 10}, 0.5f, kAllAreas).has_value());
  EXPECT_TRUE(nav().nearestPoint({0, 0, -10}, 0.5f, kRoad).has_value());
}

TEST_F(NavMeshTest, AreaVolumeTurnsWithItsObject) {
  box("Ground", {0, -0.1f, 0}, {40, 0.2f, 40}, "road");
  auto& zebra = rt().createObject("Zebra");
  auto& mark = zebra.addComponent<NavArea>();
  mark.area = "crossing";
  mark.size = {2, 1, 10};
  struct Case {
    float yaw;  // degrees about Y
    math::Vec3 point;
    bool crossing;
  };
  const std::vector<Case> cases{
      {0.0f, {0, 0, 4}, true},   {0.0f, {4, 0, 0}, false}, {90.0f, {4, 0, 0}, true},
      {90.0f, {0, 0, 4}, false}, {45.0f, {3, 0, 3}, true}, {45.0f, {-3, 0, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.yaw << " at " << c.point.x << "," << c.point.z);
    zebra.setEulerAngles({0, c.yaw, 0});
    nav().clear();
    ASSERT_TRUE(nav().build(rt()));
    EXPECT_EQ(nav().nearestPoint(c.point, 0.3f, kCrossing).has_value(), c.crossing);
    EXPECT_EQ(nav().nearestPoint(c.point, 0.3f, kRoad).has_value(), !c.crossing);
  }
}

TEST_F(NavMeshTest, SceneFileWithNavAreasBuildsOnLoad) {
  const char* text = R"({"objects": [
      {"name": "Ground", "position": [0, -0.1, 0],
       "components": [{"type": "BoxShape", "size": [30, 0.2, 30]}, {"type": "NavArea", "area": "road"}]},
      {"name": "Walk", "position": [0, 0.075, 10],
       "components": [{"type": "BoxShape", "size": [30, 0.15, 10]}, {"type": "NavArea", "area": "sidewalk"}]},
      {"name": "Zebra", "position": [0, 0, 0],
       "components": [{"type": "NavArea", "area": "crossing", "size": [3, 1, 10]}]},
      {"name": "Cop", "position": [-5, 0.15, 10], "components": [{"type": "NavAgent", "radius": 0.4, "areaMask": 7}]}]})";
  ASSERT_TRUE(rt().loadSceneFromText(text, "street.json", "Street")) << rt().lastLoadError();
  ASSERT_TRUE(nav().hasMesh());
  EXPECT_EQ(nav().nearestPoint({0, 0, 0}, 0.5f, kCrossing).value().area, Area::Crossing);
  auto* cop = rt().findByName("Cop")->component<NavAgent>();
  EXPECT_FLOAT_EQ(cop->radius, 0.4f);
  EXPECT_EQ(cop->areaMask, 7);
  EXPECT_TRUE(cop->isOnNavMesh());
  ASSERT_TRUE(cop->setDestination({5, 0, -8}));
  EXPECT_LT(walk(*cop, 1000), 1000);
  EXPECT_EQ(nav().source(), NavMeshService::Source::Built);
  ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": []})", "empty.json", "Empty"));
  EXPECT_FALSE(nav().hasMesh());
  // The street again, as a second start would load it: from the cache.
  ASSERT_TRUE(rt().loadSceneFromText(text, "street.json", "Street"));
  EXPECT_EQ(nav().source(), NavMeshService::Source::Cache);
  EXPECT_TRUE(rt().findByName("Cop")->component<NavAgent>()->isOnNavMesh());
}

// The play city as content ships it: ground, sidewalks, buildings and crossings.
TEST_F(NavMeshTest, TheCityHasSidewalksCrossingsAndNoRoofs) {
  ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": [{"name": "City", "from": "city/city"}]})", "city.json", "City"))
      << rt().lastLoadError();
  ASSERT_TRUE(nav().hasMesh());
  const NavTriangulation t = nav().triangulation();
  for (Area a : {Area::Sidewalk, Area::Crossing, Area::Road})
    EXPECT_NE(std::find(t.areas.begin(), t.areas.end(), a), t.areas.end()) << areaName(a);
  const float highest =
      std::max_element(t.vertices.begin(), t.vertices.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
  EXPECT_LT(highest, 0.5f);
  // From the sidewalk of the block at (-20, -20) to the one at (20, -20), over the road at x 0.
  const NavPath p = nav().findPath({-8, 0.15f, -20}, {8, 0.15f, -20}, kWalkers);
  ASSERT_TRUE(p.complete);
  EXPECT_NE(std::find(p.areas.begin(), p.areas.end(), Area::Crossing), p.areas.end());
  EXPECT_EQ(std::find(p.areas.begin(), p.areas.end(), Area::Road), p.areas.end());
  // Wanderers' targets are on the sidewalks all over the city.
  math::Random random(3);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (int i = 0; i < 200; ++i) {
    const auto q = nav().randomPoint(random, kSidewalk);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(nav().nearestPoint(*q, 0.05f, kAllAreas).value().area, Area::Sidewalk);
    minX = std::min(minX, q->x), maxX = std::max(maxX, q->x), minZ = std::min(minZ, q->z), maxZ = std::max(maxZ, q->z);
  }
  EXPECT_LT(minX, -40.0f);
  EXPECT_GT(maxX, 40.0f);
  EXPECT_LT(minZ, -40.0f);
  EXPECT_GT(maxZ, 40.0f);
}

}  // namespace
}  // namespace hw::nav
