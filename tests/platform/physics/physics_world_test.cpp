/*
 * Checks what the world's queries report: rays, lines, sphere sweeps and overlaps against boxes,
 * spheres, capsules and meshes. Tests place shapes at round coordinates, so each expected distance
 * is a face position minus the origin, and minus the radius for a sweep. Several tests query
 * straight after a change, without a step, because queries are expected to pick up moved objects
 * by themselves unless auto sync is off. Static boxes may also be answered from a bake, so some
 * tests run with the bake both on and off and expect the same hits. The last tests cover removal,
 * refused meshes and ignored pairs.
 */
#include "platform/physics/physics_world.h"

#include "physics_fixture.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/mesh_shape.h"

#include <cmath>
#include <limits>

namespace hw::physics::testing {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// One ray and its answer. For a miss, distance and normal are not looked at.
struct RayCase {
  const char* label;
  math::Vec3 origin, direction;
  float maxDistance;
  const char* expected;  // object name, or "" for a miss
  float distance;
  math::Vec3 normal;
};

// Each case runs cast collider by collider and, after a step, through the baked static boxes.
class RayCastTest : public PhysicsFixture, public ::testing::WithParamInterface<std::tuple<RayCase, bool>> {};

TEST_P(RayCastTest, HitsTheNearestSolidColliderAtTheRightDistance) {
  staticBox("Wall", {0, 0, 10}, {2, 2, 2});  // front face at z = 9
  scene::SceneObject& ball = rt_.createObject("Ball");
  ball.setPosition({5, 0, 0});
  auto& sphere = ball.addComponent<SphereShape>();
  sphere.radius = 1.0f;  // near side at x = 4
  sphere.refresh();
  scene::SceneObject& pole = rt_.createObject("Pole");
  pole.setPosition({-5, 0, 0});
  pole.addComponent<CapsuleShape>();  // radius 0.5 about Y: near side at x = -4.5
  const bool baked = std::get<1>(GetParam());
  world().setStaticBake(baked);
  if (baked) {
    steps(1);
    // The result is dropped: the cast is made so that the count below is read after a query has
    // run with the bake on. Only the box is counted; the sphere and the capsule stay out of the
    // bake and are still found by the same casts.
    world().rayCast({0, 0, -50}, {0, 0, 1});
    ASSERT_EQ(world().bakedColliderCount(), 1u);  // the wall
  }

  const RayCase& c = std::get<0>(GetParam());
  HitRecord h = world().rayCast(c.origin, c.direction, c.maxDistance);
  // A miss must leave a record that can still be asked for its object, and answers null.
  if (std::string(c.expected).empty()) {
    EXPECT_FALSE(h.hit());
    EXPECT_EQ(h.object(), nullptr);
    return;
  }
  ASSERT_TRUE(h.hit());
  EXPECT_EQ(h.object()->name(), c.expected);
  // Bullet's convex ray test on rounded shapes is good to a few millimetres.
  EXPECT_NEAR(h.distance, c.distance, 5e-3f);
  // Distance is in metres, not in lengths of the direction. For the direction (0, 0, 5) the unit
  // vector is (0, 0, 1), so the hit lies at z = 9 with distance 9, not 1.8.
  math::Vec3 along = math::normalizedOrZero(c.direction);
  EXPECT_NEAR(glm::distance(h.point, c.origin + along * c.distance), 0.0f, 5e-3f);
  EXPECT_NEAR(glm::distance(h.normal, c.normal), 0.0f, 1e-2f);
}

// Eleven rays, each run unbaked and baked. The short ray stops at 8.9, just before the wall's face
// at 9. A zero direction, a negative reach and a NaN origin must come back as plain misses.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RayCastTest,
    ::testing::Combine(::testing::Values(RayCase{"box", {0, 0, 0}, {0, 0, 1}, 100, "Wall", 9, {0, 0, -1}},
                      RayCase{"unnormalised", {0, 0, 0}, {0, 0, 5}, 100, "Wall", 9, {0, 0, -1}},
                      RayCase{"infinite", {0, 0, 0}, {0, 0, 1}, kInf, "Wall", 9, {0, 0, -1}},
                      RayCase{"default reach", {0, 0, 0}, {0, 0, 1}, INFINITY, "Wall", 9, {0, 0, -1}},
                      RayCase{"short", {0, 0, 0}, {0, 0, 1}, 8.9f, "", 0, {}},
                      RayCase{"sphere", {0, 0, 0}, {1, 0, 0}, 10, "Ball", 4, {-1, 0, 0}},
                      RayCase{"capsule", {0, 0, 0}, {-1, 0, 0}, 10, "Pole", 4.5f, {1, 0, 0}},
                      RayCase{"away", {0, 0, 0}, {0, 0, -1}, kInf, "", 0, {}},
                      RayCase{"zero direction", {0, 0, 0}, {0, 0, 0}, 10, "", 0, {}},
                      RayCase{"negative reach", {0, 0, 0}, {0, 0, 1}, -1, "", 0, {}},
                      RayCase{"nan origin", {NAN, 0, 0}, {0, 0, 1}, 10, "", 0, {}}),
                       ::testing::Bool()),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. "zero direction" with the bake on becomes "zero_direction_baked".
      std::string s = std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? " baked" : "");
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(PhysicsFixture, AChildColliderOfABodyReportsTheBodyAsHitObject) {
  scene::SceneObject& car = rt_.createObject("Car");
  car.setPosition({0, 0, 20});
  car.addComponent<PhysicsBody>().setUseGravity(false);
  scene::SceneObject& door = rt_.createObject("Door", &car);
  // The door's centre is at 20 - 2 = 18 in the world, and half its unit depth brings the face to
  // 17.5. The car has no shape of its own, so the hit can only come through the door.
  door.setLocalPosition({0, 0, -2});
  door.addComponent<BoxShape>();  // front face at z = 17.5

  HitRecord h = world().rayCast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(h.hit());
  EXPECT_EQ(h.object(), &car);
  EXPECT_EQ(h.colliderObject(), &door);
  EXPECT_EQ(h.collider, door.component<BoxShape>());
  EXPECT_NEAR(h.distance, 17.5f, 1e-3f);
  EXPECT_EQ(door.component<BoxShape>()->body(), car.component<PhysicsBody>());
}

TEST_F(PhysicsFixture, TriggersAndDisabledShapesAreNeverHit) {
  // The trigger, the disabled shape and the inactive object all stand in front of Far. If one of
  // them were wrongly seen, it would be the nearest hit and its name would show up below.
  auto* zone = staticBox("Zone", {0, 0, 3}).component<BoxShape>();
  zone->isTrigger = true;
  zone->refresh();
  scene::SceneObject& off = staticBox("Off", {0, 0, 5});
  off.component<BoxShape>()->setEnabled(false);
  scene::SceneObject& hidden = staticBox("Hidden", {0, 0, 6});
  hidden.setActive(false);
  staticBox("Far", {0, 0, 8});

  EXPECT_EQ(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).object()->name(), "Far");
  EXPECT_EQ(world().lineCast({0, 0, 0}, {0, 0, 20}).object()->name(), "Far");
  EXPECT_EQ(world().sphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, 100).object()->name(), "Far");
  auto all = world().rayCastAll({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(all.size(), 1u);
  // The sphere ends at z = 3.6, short of the next box's face at 4.5, so only the trigger lies
  // within its reach.
  EXPECT_TRUE(world().overlapSphere({0, 0, 3}, 0.6f).empty());

  // Activating the object brings its collider back for the very next cast, with no step between.
  hidden.setActive(true);
  EXPECT_EQ(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).object()->name(), "Hidden");
}

TEST_F(PhysicsFixture, RayCastAllListsEveryHitNearestFirst) {
  // Created out of order, so a list in creation order would fail.
  staticBox("C", {0, 0, 9});
  staticBox("A", {0, 0, 3});
  staticBox("B", {0, 0, 6});
  // The direction has length 2, yet B's face at 6 - 0.5 must be reported at 5.5.
  auto all = world().rayCastAll({0, 0, 0}, {0, 0, 2}, 100);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].object()->name(), "A");
  EXPECT_EQ(all[1].object()->name(), "B");
  EXPECT_EQ(all[2].object()->name(), "C");
  EXPECT_NEAR(all[1].distance, 5.5f, 1e-3f);
  // A reach of 4 takes in A's face at 2.5 and stops before B's at 5.5.
  EXPECT_EQ(world().rayCastAll({0, 0, 0}, {0, 0, 1}, 4).size(), 1u);
}

// A body's own probe starts inside its colliders: the casts past it find the first collider
// beyond, baked or not, the ray exactly as the first of rayCastAll's hits it lets through.
TEST_F(PhysicsFixture, CastsPastABodyFindTheFirstColliderBeyondIt) {
  // The casts start at the centre of the goat's own box, which they must not report. The first
  // face ahead is then the head's at z = 1, and as a child of the body it is reported under the
  // name Goat.
  scene::SceneObject& goat = rt_.createObject("Goat");
  goat.addComponent<PhysicsBody>().setUseGravity(false);
  goat.addComponent<BoxShape>();
  scene::SceneObject& head = rt_.createObject("Head", &goat);
  head.setLocalPosition({0, 0, 1.5f});
  head.addComponent<BoxShape>();      // near face at z = 1
  staticBox("Rider", {0, 0, 3});      // z = 2.5, static: in the bake
  dynamicBox("Crate", {0, 0, 4.5f});  // z = 4
  staticBox("Wall", {0, 0, 6});       // z = 5.5
  body(*rt_.findByName("Crate")).setUseGravity(false);
  steps(2);
  scene::SceneObject* rider = rt_.findByName("Rider");
  struct Case {
    const char* what;
    CastPast past;
    const char* first;
    float distance;
  };
  // Looking past the rider alone changes nothing, since the head is nearer. Looking past the goat
  // must drop its head as well, though that collider sits on a child object.
  const Case cases[] = {
      {"nothing looked past", {}, "Goat", 1.0f},
      {"the goat", {&goat, nullptr}, "Rider", 2.5f},
      {"the goat and its rider", {&goat, rider}, "Crate", 4.0f},
      {"the rider alone", {rider, nullptr}, "Goat", 1.0f},
  };
  for (bool baked : {true, false}) {
    world().setStaticBake(baked);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (baked ? ", baked" : ", unbaked"));
      HitRecord ray = world().rayCastPast({0, 0, 0}, {0, 0, 2}, 100, c.past);
      ASSERT_TRUE(ray.hit());
      EXPECT_EQ(ray.object()->name(), c.first);
      EXPECT_NEAR(ray.distance, c.distance, 1e-3f);
      // The reference answer: the hits come nearest first, so the first one not covered is what
      // rayCastPast should return. The fields are compared exactly, because both ways must give
      // the very same hit.
      HitRecord expected;
      for (const HitRecord& h : world().rayCastAll({0, 0, 0}, {0, 0, 2}, 100))
        if (!c.past.covers(*h.collider)) {
          expected = h;
          break;
        }
      EXPECT_EQ(ray.collider, expected.collider);
      EXPECT_EQ(ray.distance, expected.distance);
      EXPECT_EQ(ray.point, expected.point);
      EXPECT_EQ(ray.normal, expected.normal);

      // The sphere touches when its centre is still one radius short of the face, so the crate at
      // 4 is met after 3.75 m.
      HitRecord sweep = world().sphereCastPast({0, 0, 0}, 0.25f, {0, 0, 1}, 100, c.past);
      ASSERT_TRUE(sweep.hit());
      EXPECT_EQ(sweep.object()->name(), c.first);
      EXPECT_NEAR(sweep.distance, c.distance - 0.25f, 0.02f);
    }
    // With both looked past, the next face is the crate's at 4. A reach of 3.5 ends before it, and
    // also before the 3.75 at which the sphere would touch.
    EXPECT_FALSE(world().rayCastPast({0, 0, 0}, {0, 0, 1}, 3.5f, {&goat, rider}).hit());
    EXPECT_FALSE(world().sphereCastPast({0, 0, 0}, 0.25f, {0, 0, 1}, 3.5f, {&goat, rider}).hit());
  }
}

TEST_F(PhysicsFixture, LineAndSphereCastsAndOverlapsMeasureFromTheirShapes) {
  staticBox("Wall", {0, 0, 10}, {2, 2, 2});
  // A line cast takes an end point, not a direction and a reach: ending at 9.5 it crosses the face
  // at 9, ending at 8.5 it does not.
  HitRecord line = world().lineCast({0, 0, 0}, {0, 0, 9.5f});
  ASSERT_TRUE(line.hit());
  EXPECT_NEAR(line.distance, 9.0f, 1e-3f);
  EXPECT_FALSE(world().lineCast({0, 0, 0}, {0, 0, 8.5f}).hit());

  HitRecord sweep = world().sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100);
  ASSERT_TRUE(sweep.hit());
  // The distance is how far the centre travels, 9 - 0.5 = 8.5, while the point lies on the wall
  // itself at z = 9.
  EXPECT_NEAR(sweep.distance, 8.5f, 0.02f);
  EXPECT_NEAR(sweep.point.z, 9.0f, 0.02f);
  EXPECT_NEAR(sweep.normal.z, -1.0f, 1e-3f);
  // Passes beside the wall: a ray would miss at x = 1.3, a 0.5 sphere does not.
  EXPECT_FALSE(world().rayCast({1.3f, 0, 0}, {0, 0, 1}, 100).hit());
  // The wall's side is at x = 1 and the sphere's inner edge at 1.3 - 0.5 = 0.8, so they overlap by
  // 0.2.
  EXPECT_TRUE(world().sphereCast({1.3f, 0, 0}, 0.5f, {0, 0, 1}, 100).hit());

  // This sphere reaches 8.1 + 1 = 9.1, just into the wall; the one below reaches 8.9 and touches
  // nothing.
  auto touching = world().overlapSphere({0, 0, 8.1f}, 1.0f);
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(&touching[0]->object(), rt_.findByName("Wall"));
  EXPECT_TRUE(world().overlapSphere({0, 0, 7.9f}, 1.0f).empty());
}

TEST_F(PhysicsFixture, QueriesSeeObjectsMovedByCodeWithoutAStep) {
  scene::SceneObject& city = rt_.createObject("City");
  scene::SceneObject& box = staticBox("Box", {0, 0, 5}, math::Vec3(1.0f), &city);
  ASSERT_TRUE(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).hit());
  box.setPosition({0, 10, 5});
  EXPECT_FALSE(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).hit());
  EXPECT_TRUE(world().rayCast({0, 10, 0}, {0, 0, 1}, 100).hit());
  // Moving the parent moves the child collider too.
  city.setPosition({0, -10, 0});
  // The box stood at y = 10, so lowering its parent by 10 brings it back onto the ray, with its
  // face at 5 - 0.5.
  EXPECT_NEAR(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).distance, 4.5f, 1e-3f);
  // Scale applies to the shape.
  box.setLocalScale({4, 4, 4});
  // Scaled by 4, the unit box is 2 deep on each side of its centre, so the face moves from 4.5 to
  // 5 - 2 = 3.
  EXPECT_NEAR(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).distance, 3.0f, 1e-3f);
}

TEST_F(PhysicsFixture, WithoutAutoSyncQueriesSeeMovesAfterASyncOrAStep) {
  scene::SceneObject& box = staticBox("Box", {0, 0, 5});
  // Each move below takes the box off the ray or back onto it, so the result tells whether the
  // world has the old place or the new one.
  world().setAutoSyncTransforms(false);
  box.setPosition({0, 10, 5});
  EXPECT_TRUE(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).hit());  // still where Bullet last had it
  world().syncTransforms();
  EXPECT_FALSE(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).hit());
  box.setPosition({0, 0, 5});
  // No explicit sync this time: the step alone must carry the move over, or the ray would still
  // miss.
  steps(1);
  EXPECT_TRUE(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).hit());
}

TEST_F(PhysicsFixture, ADestroyedObjectLeavesTheWorld) {
  scene::SceneObject& box = dynamicBox("Crate", {0, 0, 5});
  body(box).setUseGravity(false);
  ASSERT_TRUE(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).hit());
  rt_.destroy(&box);
  steps(1);
  EXPECT_FALSE(world().rayCast({0, 0, 0}, {0, 0, 1}, 100).hit());
  // Both counts must return to zero, so that neither the body nor an entry for its object stays
  // behind.
  EXPECT_EQ(world().bodyCount(), 0u);
  EXPECT_EQ(world().trackedCount(), 0u);
}

TEST_F(PhysicsFixture, MeshShapesCollideAndBadMeshesAreRefusedWithAMessage) {
  scene::SceneObject& ground = rt_.createObject("Ground");
  auto& mesh = ground.addComponent<MeshShape>();
  mesh.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  // Both triangles are wound so that their normals, by the right-hand rule, point up towards the
  // ray and the falling box.
  mesh.triangles = {0, 2, 1, 0, 3, 2};
  mesh.refresh();
  HitRecord down = world().rayCast({1, 5, 1}, {0, -1, 0}, 10);
  ASSERT_TRUE(down.hit());
  EXPECT_NEAR(down.distance, 5.0f, 1e-3f);

  scene::SceneObject& box = dynamicBox("Box", {0, 2, 0});
  steps(60);
  // The box rests half its height above the sheet; 60 steps are 1.2 s, ample for a fall of 1.5 m.
  EXPECT_NEAR(box.position().y, 0.5f, 0.05f);

  scene::SceneObject& bad = rt_.createObject("Bad");
  // Set well outside the ground, which ends at x = 10, so that the ray below could only find this
  // mesh.
  bad.setPosition({50, 0, 0});
  auto& broken = bad.addComponent<MeshShape>();
  broken.vertices = {{0, 0, 0}, {1, 0, 0}};
  broken.triangles = {0, 1, 7};
  broken.refresh();
  // The message is looked up in the log's capture, which works although the fixture has turned the
  // console off.
  EXPECT_TRUE(log::captured("triangle index 7 at entry 2 is outside the 2 vertices"));
  EXPECT_FALSE(world().rayCast({50, 5, 0}, {0, -1, 0}, 10).hit());
}

TEST_F(PhysicsFixture, IgnoredPairsPassThroughEachOther) {
  scene::SceneObject& ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  scene::SceneObject& a = dynamicBox("A", {0, 2, 0});
  scene::SceneObject& b = dynamicBox("B", {3, 2, 0});
  // The exemption holds for this pair of shapes only. A falls about 5 m in one second, from 2 to
  // near -3, while B, too far to the side to touch A, lands on the same ground and rests at 0.5.
  world().ignoreCollision(*a.component<BoxShape>(), *ground.component<BoxShape>());
  steps(50);
  EXPECT_LT(a.position().y, -1.0f);
  EXPECT_NEAR(b.position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace hw::physics::testing
