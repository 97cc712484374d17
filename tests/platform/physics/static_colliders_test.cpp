// Static colliders: they sleep in Bullet yet still stop bodies, follow code moves and report
// triggers; rays through the baked static boxes find exactly what per-collider casts find.

#include "physics_fixture.h"
#include "platform/physics/capsule_shape.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <string>
#include <vector>

namespace hw::physics::testing {
namespace {

using Events = std::vector<std::string>;

// Finds the Bullet object made for a collider by scanning the world for one whose user pointer is
// this shape's address. A shape under a PhysicsBody is not found this way, since there the pointer
// names the body. Null means the world holds no object for the shape.
const btCollisionObject* bulletObjectOf(PhysicsWorld& world, const CollisionShape& shape) {
  const btCollisionObjectArray& all = world.bulletWorld().getCollisionObjectArray();
  for (int i = 0; i < all.size(); ++i)
    if (all[i]->getUserPointer() == &shape) return all[i];
  return nullptr;
}

// When the ground enters the world, relative to the five steps the test runs first.
enum class Arrival { AtStart, SpawnedLater, ReEnabled };

struct GroundCase {
  const char* label;
  Arrival arrival;
};

class SleepingGroundTest : public PhysicsFixture, public ::testing::WithParamInterface<GroundCase> {};

// The ground's top lies at y = -0.5 + 0.5 = 0 in each case, so the same resting height is expected
// however the collider arrived.
TEST_P(SleepingGroundTest, ABodyDroppedOnItLandsAndRests) {
  scene::SceneObject* ground = nullptr;
  if (GetParam().arrival != Arrival::SpawnedLater) ground = &staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  steps(5);
  if (GetParam().arrival == Arrival::SpawnedLater) ground = &staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  BoxShape& shape = *ground->component<BoxShape>();
  if (GetParam().arrival == Arrival::ReEnabled) {
    shape.setEnabled(false);
    steps(2);
    shape.setEnabled(true);
  }
  // Looked up after the last change to the ground and kept through the drop, so both state checks
  // read the same object. For SpawnedLater and ReEnabled no step has run since that change: the
  // collider must be asleep as soon as it is in the world.
  const btCollisionObject* co = bulletObjectOf(world(), shape);
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->getActivationState(), ISLAND_SLEEPING);

  scene::SceneObject& box = dynamicBox("Box", {0, 3, 0});
  auto& log = box.addComponent<EventLog>();
  steps(150);
  // The centre comes to rest half the box's height above the ground's top: 0 + 0.5.
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
  EXPECT_LT(glm::length(body(box).velocity()), 0.05f);
  // Repeated stays fold into one entry, so an exact match also rules out an exit or a second enter
  // after the landing.
  EXPECT_EQ(log.collapsed(), (Events{"enter:Ground", "stay:Ground"}));
  EXPECT_EQ(co->getActivationState(), ISLAND_SLEEPING);  // a landing body does not wake it
}

// The labels end up in the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Arrivals, SleepingGroundTest,
                         ::testing::Values(GroundCase{"AtStart", Arrival::AtStart}, GroundCase{"SpawnedLater", Arrival::SpawnedLater},
                                           GroundCase{"ReEnabled", Arrival::ReEnabled}),
                         [](const auto& info) { return std::string(info.param.label); });

class MovedStaticTest : public PhysicsFixture, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

// Param: bake on or off, and steps run between the move and the casts.
TEST_P(MovedStaticTest, ARayHitsItAtItsNewPlaceAndNotTheOld) {
  // Set before the wall exists, so the casts before and after the move run in the same mode.
  world().setStaticBake(std::get<0>(GetParam()));
  scene::SceneObject& wall = staticBox("Wall", {0, 0, 10}, {2, 2, 2});
  steps(2);
  // The near face is at z = 10 - 1 = 9. With the bake on, this cast also gets the wall baked at
  // its old place, which is what makes a stale bake show up after the move.
  ASSERT_NEAR(world().rayCast({0, 0, 0}, {0, 0, 1}).distance, 9.0f, 1e-3f);
  wall.setPosition({20, 0, 10});
  // With 0 steps the casts come straight after setPosition, so they have to pick up the move
  // without a step to carry it over.
  steps(std::get<1>(GetParam()));
  EXPECT_FALSE(world().rayCast({0, 0, 0}, {0, 0, 1}).hit());
  HitRecord h = world().rayCast({20, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(h.hit());
  EXPECT_EQ(h.object(), &wall);
  EXPECT_NEAR(h.distance, 9.0f, 1e-3f);
  // lineCast takes an end point where rayCast takes a direction; the segment from z = 0 to 20
  // crosses the face at 9.
  EXPECT_EQ(world().lineCast({20, 0, 0}, {20, 0, 20}).object(), &wall);
  // Bodies meet it there too: its bounds in the broadphase moved with it.
  scene::SceneObject& box = dynamicBox("Box", {20, 3, 10});
  // The wall's top is at y = 1 and the box's half height is 0.5, hence the rest at 1.5. Bounds
  // left at the old place would let the box fall through.
  steps(60);
  EXPECT_NEAR(box.position().y, 1.5f, 0.02f);
}

// Two modes times three step counts give six cases, named like Baked_after_0_steps.
INSTANTIATE_TEST_SUITE_P(BakeAndSteps, MovedStaticTest, ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1, 3)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Baked" : "Unbaked") + "_after_" +
                                  std::to_string(std::get<1>(info.param)) + "_steps";
                         });

// The ball flies along z through a zone spanning z = 4 to 6. Gravity is off so that its path stays
// straight, and the 100 steps must carry it wholly past the far face, or the exit events would be
// absent.
TEST_F(PhysicsFixture, ASleepingStaticTriggerReportsABodyEnteringAndLeaving) {
  scene::SceneObject& zone = staticBox("Zone", {0, 0, 5}, {2, 2, 2});
  zone.component<BoxShape>()->isTrigger = true;
  // The flag is assigned directly, so refresh() has to follow for the collider to take it up.
  zone.component<BoxShape>()->refresh();
  auto& zoneLog = zone.addComponent<EventLog>();
  steps(50);  // long enough for anything awake to have gone to sleep
  const btCollisionObject* co = bulletObjectOf(world(), *zone.component<BoxShape>());
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->getActivationState(), ISLAND_SLEEPING);
  scene::SceneObject& ball = rt_.createObject("Ball");
  ball.addComponent<PhysicsBody>().setUseGravity(false);
  ball.addComponent<SphereShape>();
  auto& ballLog = ball.addComponent<EventLog>();
  body(ball).setVelocity({0, 0, 5});
  steps(100);
  // Both sides are told, each with the other's name, and the trigger events carry a "t" before the
  // usual enter, stay and exit.
  EXPECT_EQ(zoneLog.collapsed(), (Events{"tenter:Ball", "tstay:Ball", "texit:Ball"}));
  EXPECT_EQ(ballLog.collapsed(), (Events{"tenter:Zone", "tstay:Zone", "texit:Zone"}));
}

// A small block of city with every kind of collider a cast must see or skip.
class BakeFixture : public PhysicsFixture {
 protected:
  // Five enabled, solid, static boxes go into the bake. Ball, Crate, Zone and Off each break one
  // of those conditions and must stay out, so adding a static box here changes the counts the
  // tests below expect.
  BakeFixture() {
    staticBox("Block", {0, 0, 10}, {2, 2, 2});      // x -1..1, y -1..1, z 9..11
    staticBox("Neighbour", {2, 0, 10}, {2, 2, 2});  // shares the face x = 1 with Block
    scene::SceneObject& tower = staticBox("Tower", {-6, 2, 10}, {2, 6, 2});
    tower.setEulerAngles({0, 30, 0});
    scene::SceneObject& tilted = staticBox("Tilted", {0, 5, 20});
    tilted.setEulerAngles({20, 40, 10});
    tilted.setLocalScale({1.5f, 1, 2});
    scene::SceneObject& yard = rt_.createObject("Yard");
    yard.setPosition({10, 0, 10});
    yard.setEulerAngles({0, 45, 0});
    // The position is in world space despite the parent: the ray meant for Shed runs at x = 10.3.
    staticBox("Shed", {10, 0, 13}, {1, 1, 1}, &yard);
    scene::SceneObject& ball = rt_.createObject("Ball");  // static, not a box: cast one by one
    ball.setPosition({6, 0, 0});
    ball.addComponent<SphereShape>().radius = 1.0f;
    ball.component<SphereShape>()->refresh();
    scene::SceneObject& crate = dynamicBox("Crate", {0, 0, -10});
    body(crate).setUseGravity(false);
    // Zone spans z = 6 to 8 and Off 7.75 to 8.25, both between the origin and Block's face at z =
    // 9, so a cast that fails to skip them reports the wrong object.
    scene::SceneObject& zone = staticBox("Zone", {0, 0, 7}, {2, 2, 2});
    zone.component<BoxShape>()->isTrigger = true;
    zone.component<BoxShape>()->refresh();
    staticBox("Off", {0, 0, 8}, {2, 2, 0.5f}).component<BoxShape>()->setEnabled(false);
    // Static colliders have to rest for a step before a cast may bake them.
    steps(1);
  }
};

// Directions need not have unit length. The label is more than a name: "edge" or "corner" in it
// loosens the normal check in FaceHitsHaveTheFaceNormal.
struct BakeRay {
  const char* label;
  math::Vec3 origin, direction;
  float maxDistance;
  const char* expected;  // "" for a miss
};

class BakedRayTest : public BakeFixture, public ::testing::WithParamInterface<BakeRay> {};

// Casts per collider first and takes that as the reference, then repeats the same casts with the
// bake on. No step runs between, so both modes see the same world.
TEST_P(BakedRayTest, BakedAndPerColliderCastsFindTheSameHit) {
  const BakeRay& r = GetParam();
  world().setStaticBake(false);
  HitRecord plain = world().rayCast(r.origin, r.direction, r.maxDistance);
  std::vector<HitRecord> plainAll = world().rayCastAll(r.origin, r.direction, r.maxDistance);
  world().setStaticBake(true);
  HitRecord baked = world().rayCast(r.origin, r.direction, r.maxDistance);
  std::vector<HitRecord> bakedAll = world().rayCastAll(r.origin, r.direction, r.maxDistance);
  // Checked after the baked casts, since a cast is what builds the bake. With an empty bake the
  // comparison below would pass without testing anything.
  ASSERT_EQ(world().bakedColliderCount(), 5u);  // Block, Neighbour, Tower, Tilted, Shed and none of the rest

  // Only the plain hit is held against the expected name; the equalities below carry the result,
  // hit or miss, over to the baked one.
  if (std::string(r.expected).empty()) {
    EXPECT_FALSE(plain.hit());
  } else {
    ASSERT_TRUE(plain.hit());
    EXPECT_EQ(plain.object()->name(), r.expected);
  }
  EXPECT_EQ(baked.collider, plain.collider);
  EXPECT_EQ(baked.object(), plain.object());
  EXPECT_EQ(baked.colliderObject(), plain.colliderObject());
  // Bullet's convex ray test is a few millimetres short on turned boxes; the triangles are exact.
  EXPECT_NEAR(baked.distance, plain.distance, 1e-2f);
  EXPECT_LT(glm::distance(baked.point, plain.point), 1e-2f);
  // Asserted, as the loop indexes both lists by the same i; the hits must also come in the same
  // order.
  ASSERT_EQ(bakedAll.size(), plainAll.size());
  for (size_t i = 0; i < plainAll.size(); ++i) {
    EXPECT_EQ(bakedAll[i].collider, plainAll[i].collider) << "hit " << i;
    EXPECT_NEAR(bakedAll[i].distance, plainAll[i].distance, 1e-2f) << "hit " << i;
  }
}

// Starts with the bake in its default state, which is expected to be on, and turns it off for the
// reference.
TEST_P(BakedRayTest, FaceHitsHaveTheFaceNormal) {
  const BakeRay& r = GetParam();
  HitRecord baked = world().rayCast(r.origin, r.direction, r.maxDistance);
  world().setStaticBake(false);
  HitRecord plain = world().rayCast(r.origin, r.direction, r.maxDistance);
  if (!plain.hit()) return;
  // On an edge or a corner any normal among the faces' is right; elsewhere both must agree.
  const std::string label = r.label;
  const bool edge = label.find("edge") != std::string::npos || label.find("corner") != std::string::npos;
  // A dot of 0.999 allows under 3 degrees between the normals, 0.5 allows 60.
  EXPECT_GT(glm::dot(baked.normal, plain.normal), edge ? 0.5f : 0.999f);
  EXPECT_LT(glm::dot(baked.normal, r.direction), 0.0f);  // faces back along the ray
}

// Most rays aim at Block, whose near face is z = 9 and left side x = -1. A reach of 8.99 falls
// short and 9.01 hits; x = -1.001 misses and -0.999 hits. From {0, 3, 7} along {0, -2, 2} the ray
// meets the top edge at {0, 1, 9}. A ray starting inside a box does not report that box.
INSTANTIATE_TEST_SUITE_P(
    Rays, BakedRayTest,
    ::testing::Values(BakeRay{"face through trigger and disabled box", {0, 0, 0}, {0, 0, 1}, 100, "Block"},
                      BakeRay{"body in front", {0, 0, 0}, {0, 0, -1}, 100, "Crate"},
                      BakeRay{"unbaked sphere", {6, 0, -5}, {0, 0, 1}, 100, "Ball"},
                      BakeRay{"outer edge", {-1, 0, 0}, {0, 0, 1}, 100, "Block"},
                      BakeRay{"across the top edge", {0, 3, 7}, {0, -2, 2}, 100, "Block"},
                      BakeRay{"into the far lower corner", {-3, -3, 13}, {2, 2, -2}, 100, "Block"},
                      BakeRay{"diagonal to a corner", {-5, 5, 5}, {4, -4, 4}, 100, "Block"},
                      BakeRay{"just outside an edge", {-1.001f, 0, 0}, {0, 0, 1}, 100, ""},
                      BakeRay{"just inside an edge", {-0.999f, 0, 0}, {0, 0, 1}, 100, "Block"},
                      BakeRay{"from inside, out the back", {0, 0, 10}, {0, 0, 1}, 100, ""},
                      BakeRay{"from inside into the neighbour", {0, 0, 10}, {1, 0, 0}, 100, "Neighbour"},
                      BakeRay{"along the row", {-10, 0, 10}, {1, 0, 0}, 100, "Tower"},
                      BakeRay{"turned tower", {-12, 0, 9.5f}, {1, 0, 0.2f}, 100, "Tower"},
                      BakeRay{"tilted and scaled", {0, 5, 10}, {0, 0, 1}, 100, "Tilted"},
                      BakeRay{"tilted from above", {0.3f, 30, 20.2f}, {0, -1, 0}, 100, "Tilted"},
                      BakeRay{"child of a turned parent", {10.3f, 0, -5}, {0, 0, 1}, 100, "Shed"},
                      BakeRay{"short of the face", {0, 0, 0}, {0, 0, 1}, 8.99f, ""},
                      BakeRay{"just reaching the face", {0, 0, 0}, {0, 0, 1}, 9.01f, "Block"},
                      BakeRay{"infinite reach", {0, 0, -5}, {0, 0.001f, 1}, INFINITY, "Block"},
                      BakeRay{"over everything", {0, 50, 0}, {0, 0, 1}, 1000, ""},
                      BakeRay{"straight down", {1.5f, 10, 10}, {0, -1, 0}, 100, "Neighbour"}),
    [](const auto& info) {
      std::string s = info.param.label;
      // Test names may hold only letters, digits and underscores. The cast is needed because
      // isalnum is undefined for negative char values.
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

// Follows the baked count through a spawn, a disable and a destroy. Hits must be right at every
// point, whether the bake is in use or set aside.
TEST_F(BakeFixture, TheBakeWaitsWhileStaticCollidersChangeAndRebuildsWhenTheyRest) {
  ASSERT_NEAR(world().rayCast({0, 0, 0}, {0, 0, 1}).distance, 9.0f, 1e-3f);
  EXPECT_EQ(world().bakedColliderCount(), 5u);
  scene::SceneObject& late = staticBox("Late", {0, 0, 4}, {2, 2, 2});
  EXPECT_EQ(world().bakedColliderCount(), 0u);  // changed since the last step: cast one by one
  // Late spans z = 3 to 5, so the cast finds it at 3 even while nothing is baked.
  HitRecord h = world().rayCast({0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(h.object(), &late);
  EXPECT_NEAR(h.distance, 3.0f, 1e-3f);
  steps(1);
  h = world().rayCast({0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(world().bakedColliderCount(), 6u);
  EXPECT_EQ(h.object(), &late);
  // The cast must drop the disabled box at once, before the step that lets the bake be rebuilt
  // without it.
  late.component<BoxShape>()->setEnabled(false);
  EXPECT_EQ(world().rayCast({0, 0, 0}, {0, 0, 1}).object()->name(), "Block");
  steps(1);
  EXPECT_EQ(world().rayCast({0, 0, 0}, {0, 0, 1}).object()->name(), "Block");
  EXPECT_EQ(world().bakedColliderCount(), 5u);
  rt_.destroy(rt_.findByName("Block"));
  steps(1);  // the destroy lands after this frame's step
  EXPECT_FALSE(world().rayCast({0, 0, 0}, {0, 0, 1}).hit());
  EXPECT_EQ(world().bakedColliderCount(), 0u);
  // This step is the first to pass without a change since the destroy, so the next cast bakes the
  // four boxes left.
  steps(1);
  EXPECT_FALSE(world().rayCast({0, 0, 0}, {0, 0, 1}).hit());
  EXPECT_EQ(world().bakedColliderCount(), 4u);
}

}  // namespace
}  // namespace hw::physics::testing
