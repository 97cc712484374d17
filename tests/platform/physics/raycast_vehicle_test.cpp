#include "platform/physics/raycast_vehicle.h"

#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "support/platform_fixture.h"

#include <cmath>

namespace hw::physics {
namespace {

using scene::SceneObject;

// A flat ground and a car of 800 kg on four wheels, facing +Z.
class RaycastVehicleTest : public testing::PlatformFixture {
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
