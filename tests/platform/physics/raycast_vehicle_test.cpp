#include "platform/physics/raycast_vehicle.h"

#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_queries.h"
#include "support/platform_fixture.h"

#include <cmath>
#include <vector>

namespace hw::physics {
namespace {

using scene::SceneObject;

// A flat ground and a car of 800 kg on four wheels, facing +Z.
class RaycastVehicleTest : public hw::testing::PlatformFixture {
 protected:
  RaycastVehicleTest() {
    rt().classes().add<RaycastVehicle>();
    SceneObject& ground = rt().createObject("Ground");
    ground.setPosition({0.0f, -0.5f, 0.0f});
    ground.addComponent<BoxShape>().size = {400.0f, 1.0f, 400.0f};
    ground.component<BoxShape>()->refresh();
  }

  RaycastVehicle& car(math::Vec3 at = {0.0f, 1.0f, 0.0f}) {
    SceneObject& o = rt().createObject("Car");
    o.setPosition(at);
    o.addComponent<PhysicsBody>().setMass(800.0f);
    auto& box = o.addComponent<BoxShape>();
    box.size = {1.8f, 0.8f, 4.0f};
    box.center = {0.0f, 0.4f, 0.0f};
    box.refresh();
    auto& v = o.addComponent<RaycastVehicle>();
    v.wheels = {{-0.8f, 0.1f, 1.4f}, {0.8f, 0.1f, 1.4f}, {-0.8f, 0.1f, -1.4f}, {0.8f, 0.1f, -1.4f}};
    return v;
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s / 0.02f))); }
  // The Bullet object of the vehicle's body, which its wheel rays leave out.
  const btCollisionObject* chassisOf(const RaycastVehicle& v) {
    const btDiscreteDynamicsWorld& w = rt().service<PhysicsWorld>()->bulletWorld();
    for (int i = 0; i < w.getNumCollisionObjects(); ++i)
      if (w.getCollisionObjectArray()[i]->getUserPointer() == v.object().component<PhysicsBody>())
        return w.getCollisionObjectArray()[i];
    return nullptr;
  }
};

TEST_F(RaycastVehicleTest, SettlesOnItsWheels) {
  RaycastVehicle& v = car();
  seconds(3.0f);
  ASSERT_TRUE(v.ready());
  EXPECT_EQ(v.wheelsOnGround(), 4);
  const SceneObject& o = v.object();
  EXPECT_GT(o.position().y, 0.1f);  // held up by the springs, the box clear of the ground
  EXPECT_LT(o.position().y, 0.9f);
  EXPECT_LT(std::abs(o.component<PhysicsBody>()->velocity().y), 0.05f);
  EXPECT_LT(std::abs(v.forwardSpeed()), 0.05f);
}

TEST_F(RaycastVehicleTest, EngineForceDrivesForwardAndBackward) {
  for (float force : {1500.0f, -1500.0f}) {
    SCOPED_TRACE(force);
    RaycastVehicle& v = car({force > 0 ? 0.0f : 20.0f, 1.0f, 0.0f});
    seconds(1.0f);
    const math::Vec3 from = v.object().position();
    v.setEngineForce(force);
    seconds(3.0f);
    const float moved = v.object().position().z - from.z;
    EXPECT_GT(std::abs(v.forwardSpeed()), 3.0f);
    EXPECT_GT(moved * force, 0.0f);  // the way the force points
    EXPECT_LT(std::abs(v.object().position().x - from.x), 0.5f);
  }
}

TEST_F(RaycastVehicleTest, PositiveSteeringTurnsToTheRight) {
  struct Row {
    float steer;
    int side;  // sign of the sideways drift
  };
  float x = 0.0f;
  for (Row row : {Row{20.0f, 1}, Row{-20.0f, -1}, Row{0.0f, 0}}) {
    SCOPED_TRACE(row.steer);
    RaycastVehicle& v = car({x, 1.0f, 0.0f});
    x += 40.0f;
    seconds(1.0f);
    const math::Vec3 from = v.object().position();
    v.setEngineForce(1000.0f);
    v.setSteering(row.steer);
    seconds(2.0f);
    const float drift = v.object().position().x - from.x;
    if (row.side == 0)
      EXPECT_LT(std::abs(drift), 0.3f);
    else
      EXPECT_GT(drift * static_cast<float>(row.side), 1.0f);
  }
}

TEST_F(RaycastVehicleTest, WithoutEngineTheRollingBrakeBringsItToAHalt) {
  struct Row {
    float rollingBrake;
    float brake;
    bool halts;
  };
  float x = 0.0f;
  for (Row row : {Row{0.0f, 0.0f, false}, Row{3.0f, 0.0f, true}, Row{0.0f, 6.0f, true}, Row{0.5f, 0.0f, false}}) {
    SCOPED_TRACE(row.rollingBrake + row.brake);
    RaycastVehicle& v = car({x, 1.0f, 0.0f});
    x += 40.0f;
    v.rollingBrake = row.rollingBrake;
    seconds(1.0f);
    v.setEngineForce(500.0f);
    seconds(3.0f);
    ASSERT_GT(v.forwardSpeed(), 3.0f);
    v.setEngineForce(0.0f);
    v.setBrake(row.brake);
    seconds(5.0f);
    if (row.halts)
      EXPECT_LT(std::abs(v.forwardSpeed()), 0.2f);
    else
      EXPECT_GT(v.forwardSpeed(), 1.0f);
  }
}

TEST_F(RaycastVehicleTest, AChassisRebuiltByTheWorldIsDrivenAgain) {
  RaycastVehicle& v = car();
  seconds(1.0f);
  ASSERT_TRUE(v.ready());
  auto* body = v.object().component<PhysicsBody>();
  body->setKinematic(true);
  seconds(0.1f);
  EXPECT_FALSE(v.ready());  // a kinematic chassis is not driven
  body->setKinematic(false);
  seconds(1.0f);
  ASSERT_TRUE(v.ready());
  v.setEngineForce(1500.0f);
  seconds(2.0f);
  EXPECT_GT(v.forwardSpeed(), 2.0f);
}

// Wheels look through the baked static boxes first, yet find what a cast through the whole
// world finds: every ray of a grid over kerbs and down their edges, a box moved by code and a
// box a ray starts inside gives the same object. The bake's boxes are cast exactly, so a wheel
// meets the top face itself, where Bullet's own cast stops a little above it.
TEST_F(RaycastVehicleTest, WheelRaysThroughTheBakeFindWhatTheWholeWorldFinds) {
  std::vector<SceneObject*> boxes;
  auto box = [&](math::Vec3 at, math::Vec3 size) {
    SceneObject& o = rt().createObject("Box");
    o.setPosition(at);
    o.addComponent<BoxShape>().size = size;
    o.component<BoxShape>()->refresh();
    boxes.push_back(&o);
  };
  for (int i = 0; i < 4; ++i) box({0.0f, 0.04f, 2.0f * static_cast<float>(i)}, {3.0f, 0.08f, 1.0f});  // kerbs
  box({4.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});                                                         // rays start inside it
  RaycastVehicle& v = car({20.0f, 1.0f, 0.0f});
  frames(5);
  PhysicsWorld& world = *rt().service<PhysicsWorld>();
  boxes[1]->setPosition({0.0f, 0.04f, 2.5f});  // moved by code once the world had its bounds
  frames(2);
  world.rayCast({0, 5, 0}, {0, -1, 0}, 10.0f);  // a cast of the game's rebuilds the bake; a wheel's never does
  ASSERT_GT(world.bakedColliderCount(), 4u);
  const btCollisionObject* chassis = chassisOf(v);
  ASSERT_NE(chassis, nullptr);
  struct Reference : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    const btCollisionObject* skip = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return o != skip && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(proxy);
    }
  };
  int hits = 0;
  for (float x = -2.0f; x <= 5.0f; x += 0.0625f)
    for (float z = -1.0f; z <= 7.0f; z += 0.0625f) {
      const btVector3 from(x, 0.6f, z), to(x, -0.2f, z);
      Reference ref(from, to);
      ref.skip = chassis;
      world.bulletWorld().rayTest(from, to, ref);
      WorldQueries::ContactRayHit hit;
      const bool found = world.queries().nearestContact(from, to, chassis, hit);
      ASSERT_EQ(found, ref.hasHit()) << x << "," << z;
      if (!found) continue;
      ++hits;
      EXPECT_EQ(hit.object, ref.m_collisionObject) << x << "," << z;
      // On the top face of what it hit (a kerb or the ground), a few millimetres below where
      // Bullet's cast stops; x, y and z alone, as Bullet leaves a vector's fourth float unset.
      btVector3 lo, hi;
      hit.object->getCollisionShape()->getAabb(hit.object->getWorldTransform(), lo, hi);
      EXPECT_NEAR(hit.point.y(), hi.y(), 1e-5f) << x << "," << z;
      EXPECT_NEAR(hit.fraction, (0.6f - hi.y()) / 0.8f, 1e-5f) << x << "," << z;
      // Bullet's convex cast stops short of the face, within the box's 4 cm collision margin.
      EXPECT_GE(ref.m_hitPointWorld.y(), hit.point.y() - 1e-5f) << x << "," << z;
      EXPECT_LE(ref.m_hitPointWorld.y() - hit.point.y(), 0.04f) << x << "," << z;
      EXPECT_EQ(hit.point.x(), x);
      EXPECT_EQ(hit.point.z(), z);
      EXPECT_NEAR(hit.normal.y(), 1.0f, 1e-6f) << x << "," << z;
    }
  EXPECT_GT(hits, 12000);
  // Sideways, as the wheels of a car on its side cast: into the 1 m box through either face.
  for (float dir : {1.0f, -1.0f}) {
    const btVector3 from(4.0f - 2.0f * dir, 0.5f, 0.2f), to(4.0f, 0.5f, 0.2f);
    Reference ref(from, to);
    ref.skip = chassis;
    world.bulletWorld().rayTest(from, to, ref);
    WorldQueries::ContactRayHit hit;
    ASSERT_TRUE(world.queries().nearestContact(from, to, chassis, hit)) << dir;
    ASSERT_TRUE(ref.hasHit()) << dir;
    EXPECT_EQ(hit.object, ref.m_collisionObject) << dir;
    EXPECT_NEAR(hit.fraction, 0.75f, 1e-6f) << dir;
    EXPECT_NEAR(hit.normal.x(), -dir, 1e-6f) << dir;
    EXPECT_NEAR(hit.normal.x(), ref.m_hitNormalWorld.x(), 1e-3f) << dir;
  }
}

// A vehicle's wheel rays test the colliders one walk of the broadphase gathered near them: the
// same hit as walking the world for each ray, whatever lies there (bodies that move, sleep or
// are kinematic, a static box moved by code, the baked ground), and a ray outside the gathered
// box walks the world itself.
TEST_F(RaycastVehicleTest, WheelRaysThroughGatheredCollidersFindWhatTheirOwnWalkFinds) {
  auto place = [&](const char* name, math::Vec3 at, bool body, bool kinematic, math::Vec3 size) -> SceneObject& {
    SceneObject& o = rt().createObject(name);
    o.setPosition(at);
    if (body) {
      PhysicsBody& b = o.addComponent<PhysicsBody>();
      b.setKinematic(kinematic);
      b.setUseGravity(false);
    }
    o.addComponent<BoxShape>().size = size;
    o.component<BoxShape>()->refresh();
    return o;
  };
  place("Crate", {0.5f, 0.3f, 0.5f}, true, false, {0.6f, 0.6f, 0.6f});
  place("Walker", {-0.6f, 0.15f, 1.2f}, true, true, {0.5f, 0.5f, 0.5f});
  place("Pallet", {1.2f, 0.1f, -1.0f}, true, false, {1.0f, 0.2f, 1.5f});
  SceneObject& kerb = place("Kerb", {-1.0f, 0.04f, -1.5f}, false, false, {1.0f, 0.08f, 1.0f});
  RaycastVehicle& v = car({30.0f, 1.0f, 0.0f});
  frames(5);
  kerb.setPosition({-1.0f, 0.04f, -0.5f});  // its leaf moved by code once the world had its bounds
  frames(2);
  PhysicsWorld& world = *rt().service<PhysicsWorld>();
  world.rayCast({0, 5, 0}, {0, -1, 0}, 10.0f);  // the bake rebuilt, as the game's casts do
  const btCollisionObject* chassis = chassisOf(v);
  ASSERT_NE(chassis, nullptr);
  WorldQueries::Nearby nearby;
  world.queries().gatherNearby({-2.0f, -0.3f, -2.5f}, {2.0f, 0.7f, 2.5f}, chassis, nearby);
  EXPECT_EQ(nearby.objects.size(), 3u);  // the bodies; the baked ground and kerb are left out
  int gathered = 0, bodies = 0;
  for (float x = -2.5f; x <= 2.5f; x += 0.05f)
    for (float z = -3.0f; z <= 3.0f; z += 0.05f) {
      const btVector3 from(x, 0.6f, z), to(x, -0.2f, z);
      WorldQueries::ContactRayHit walked, near;
      const bool found = world.queries().nearestContact(from, to, chassis, walked);
      ASSERT_EQ(world.queries().nearestContact(from, to, chassis, near, &nearby), found) << x << "," << z;
      if (std::abs(x) < 2.0f && std::abs(z) < 2.5f) ++gathered;
      if (!found) continue;
      EXPECT_EQ(near.object, walked.object) << x << "," << z;
      EXPECT_EQ(near.fraction, walked.fraction) << x << "," << z;
      EXPECT_EQ(near.point.y(), walked.point.y()) << x << "," << z;
      EXPECT_EQ(near.normal.y(), walked.normal.y()) << x << "," << z;
      bodies += walked.object->getUserPointer() != nullptr && walked.point.y() > 0.01f;
    }
  EXPECT_GT(gathered, 5000);
  EXPECT_GT(bodies, 500);
}

TEST_F(RaycastVehicleTest, WithoutABodyOrWheelsNothingIsDriven) {
  SceneObject& bare = rt().createObject("Bare");
  auto& a = bare.addComponent<RaycastVehicle>();
  a.wheels = {{0.0f, 0.0f, 0.0f}};
  RaycastVehicle& b = car({10.0f, 1.0f, 0.0f});
  b.wheels.clear();
  seconds(1.0f);
  EXPECT_FALSE(a.ready());
  EXPECT_FALSE(b.ready());
  EXPECT_EQ(a.wheelsOnGround(), 0);
  EXPECT_EQ(a.forwardSpeed(), 0.0f);
}

}  // namespace
}  // namespace hw::physics
