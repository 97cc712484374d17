/*
 * Checks how a PhysicsBody answers gravity, forces, freezes, code-driven moves and sleep by
 * stepping a small world and comparing positions and velocities with values worked out by hand.
 * Most tests take a fresh world from PhysicsFixture, place boxes, change the body through its
 * setters and then advance time with steps(). The expected numbers rest on the fixture's 0.02 s
 * step, so a different step would shift them. The determinism test stands apart: it builds its own
 * runtime twice through runPile and compares the two results bit for bit.
 */
#include "platform/physics/physics_body.h"

#include "physics_fixture.h"

#include <fmt/format.h>

namespace hw::physics::testing {
namespace {

TEST_F(PhysicsFixture, ABodyFallsUnderGravityAndNotWithGravityOff) {
  scene::SceneObject& falling = dynamicBox("Falling", {0, 10, 0});
  scene::SceneObject& floating = dynamicBox("Floating", {5, 10, 0});
  body(floating).setUseGravity(false);
  steps(50);  // one second
  // Semi-implicit Euler: g * dt^2 * n (n + 1) / 2 = 5.0 m after 50 steps.
  EXPECT_NEAR(10.0f - falling.position().y, 9.81f * 0.02f * 0.02f * 50 * 51 / 2, 0.02f);
  // 50 steps of 0.02 s add 9.81 * 0.02 each, which is 9.81 m/s in all.
  EXPECT_NEAR(body(falling).velocity().y, -9.81f, 0.05f);
  EXPECT_FLOAT_EQ(floating.position().y, 10.0f);

  body(floating).setUseGravity(true);
  steps(5);
  EXPECT_LT(floating.position().y, 10.0f);
  // With world gravity gone nothing speeds the body up or slows it down, so its velocity must
  // hold.
  world().setGravity({0, 0, 0});
  float v = body(falling).velocity().y;
  steps(5);
  EXPECT_NEAR(body(falling).velocity().y, v, 1e-4f);
}

TEST_F(PhysicsFixture, VelocitySetByCodeWakesASleepingBody) {
  staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
  scene::SceneObject& box = dynamicBox("Box", {0, 0.5f, 0});
  // The cap of 400 steps (8 s) makes a box that never sleeps fail the assertion below instead of
  // hanging the test.
  for (int i = 0; i < 400 && !body(box).isSleeping(); ++i) steps(1);
  ASSERT_TRUE(body(box).isSleeping());
  body(box).setVelocity({3, 0, 0});
  EXPECT_FALSE(body(box).isSleeping());
  float x = box.position().x;
  steps(10);
  // At 3 m/s, 10 steps would carry the box 0.6 m without friction; asking for 0.3 m leaves room
  // for what the ground takes away.
  EXPECT_GT(box.position().x, x + 0.3f);
}

struct ForceCase {
  ForceMode mode;
  math::Vec3 amount;
  float expectedSpeed;  // after one step, mass 2
};

class ForceModeTest : public PhysicsFixture, public ::testing::WithParamInterface<ForceCase> {};

// The body starts at rest with gravity off, so its speed after one step comes from addForce alone.
// Mass is 2 so that modes which divide by mass differ from those that do not.
TEST_P(ForceModeTest, ChangesVelocityByModeAndMass) {
  scene::SceneObject& o = dynamicBox("Body", {0, 0, 0}, 2.0f);
  body(o).setUseGravity(false);
  body(o).addForce(GetParam().amount, GetParam().mode);
  steps(1);
  EXPECT_NEAR(body(o).velocity().x, GetParam().expectedSpeed, 1e-4f);
  steps(1);  // forces last one step; impulses are instant
  EXPECT_NEAR(body(o).velocity().x, GetParam().expectedSpeed, 1e-4f);
}

// The same 4 gives 4 / 2 = 2 m/s as an impulse and 4 m/s as a velocity change. The same 100 over
// one step gives 100 / 2 * 0.02 = 1 m/s as a force and 100 * 0.02 = 2 m/s as an acceleration.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{ForceMode::Impulse, {4, 0, 0}, 2.0f},
                                           ForceCase{ForceMode::VelocityChange, {4, 0, 0}, 4.0f},
                                           ForceCase{ForceMode::Force, {100, 0, 0}, 100.0f / 2.0f * 0.02f},
                                           ForceCase{ForceMode::Acceleration, {100, 0, 0}, 100.0f * 0.02f}));

TEST_F(PhysicsFixture, ExplosionForceFallsOffLinearlyAndStopsAtTheRadius) {
  const float distances[] = {1.0f, 2.0f, 3.0f, 5.0f};
  std::vector<scene::SceneObject*> bodies;
  // Each body has its own lane, 10 m from the next, with the explosion centre at the same y and z.
  // The push is then purely along x and the bodies cannot touch.
  for (size_t i = 0; i < std::size(distances); ++i) {
    scene::SceneObject& o = dynamicBox(fmt::format("B{}", i), {distances[i], 0, 10.0f * static_cast<float>(i)}, 2.0f, {0.2f, 0.2f, 0.2f});
    body(o).setUseGravity(false);
    body(o).addExplosionForce(8.0f, {0, 0, 10.0f * static_cast<float>(i)}, 4.0f, 0.0f, ForceMode::VelocityChange);
    bodies.push_back(&o);
  }
  steps(1);
  for (size_t i = 0; i < std::size(distances); ++i) {
    // At 1, 2 and 3 m this gives 6, 4 and 2 m/s; at 5 m, beyond the radius of 4, nothing.
    float expected = distances[i] < 4.0f ? 8.0f * (1.0f - distances[i] / 4.0f) : 0.0f;
    math::Vec3 v = body(*bodies[i]).velocity();
    EXPECT_NEAR(v.x, expected, 1e-4f) << "at " << distances[i] << " m";
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
  }
  // The upwards modifier lowers the centre: the push gains an upward part.
  scene::SceneObject& up = dynamicBox("Up", {2, 0, 50});
  body(up).setUseGravity(false);
  body(up).addExplosionForce(8.0f, {0, 0, 50}, 4.0f, 2.0f, ForceMode::VelocityChange);
  steps(1);
  EXPECT_GT(body(up).velocity().y, 0.5f);
  // The strength still comes from the true distance: 8 * (1 - 2 / 4) = 4. Measured from the
  // lowered centre, about 2.83 m away, it would be near 2.3, so the modifier may turn the push but
  // not weaken it.
  EXPECT_NEAR(glm::length(body(up).velocity()), 4.0f, 1e-3f);
}

TEST_F(PhysicsFixture, FrozenAxesDoNotMove) {
  scene::SceneObject& o = dynamicBox("Frozen", {0, 10, 0});
  // A 1 freezes the axis and a 0 leaves it free, so only y can move here.
  body(o).setFreezePosition({1, 0, 1});
  body(o).setFreezeRotation({1, 1, 1});
  body(o).setVelocity({3, 0, 3});
  body(o).setAngularVelocity({2, 5, 1});
  body(o).addForce({50, 0, 50});
  steps(20);
  EXPECT_FLOAT_EQ(o.position().x, 0.0f);
  EXPECT_FLOAT_EQ(o.position().z, 0.0f);
  EXPECT_LT(o.position().y, 9.5f);  // still falls: y is free
  EXPECT_NEAR(glm::length(o.eulerAngles() - math::Vec3(0.0f)), 0.0f, 1e-3f);

  // The control: similar speeds without the freeze do move and turn the body, so the zeros above
  // come from the freeze.
  scene::SceneObject& free = dynamicBox("Free", {10, 10, 0});
  body(free).setVelocity({3, 0, 3});
  body(free).setAngularVelocity({0, 5, 0});
  steps(5);
  EXPECT_GT(free.position().x, 10.2f);
  EXPECT_GT(glm::length(body(free).angularVelocity()), 4.0f);
}

TEST_F(PhysicsFixture, AKinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
  scene::SceneObject& pusher = dynamicBox("Pusher", {-2, 0.5f, 0}, 1.0f, {1, 1, 1});
  body(pusher).setKinematic(true);
  scene::SceneObject& crate = dynamicBox("Crate", {0, 0.5f, 0});
  steps(10);
  EXPECT_FLOAT_EQ(pusher.position().x, -2.0f);  // gravity does not move it
  // The pusher walks 60 * 0.05 = 3 m, from x = -2 to 1. Its front face ends at 1.5, so a crate
  // pushed ahead of it has its centre near 2, well past the limit of 1.
  for (int i = 0; i < 60; ++i) {
    pusher.setPosition(pusher.position() + math::Vec3(0.05f, 0, 0));
    steps(1);
  }
  EXPECT_GT(crate.position().x, 1.0f);
  body(pusher).setKinematic(false);
  steps(30);
  EXPECT_NEAR(pusher.position().y, 0.5f, 0.05f);  // dynamic again: rests on the ground
}

TEST_F(PhysicsFixture, ADynamicBodyMovedByCodeIsTeleported) {
  scene::SceneObject& o = dynamicBox("Box", {0, 10, 0});
  steps(10);
  // The box is already falling at about 2 m/s. Even if it keeps that speed, one more step lowers
  // it by only some 0.04 m, inside the 0.1 allowed for y.
  o.setPosition({5, 20, 0});
  steps(1);
  EXPECT_NEAR(o.position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(o.position().y, 20.0f, 0.1f);
}

// Builds a whole runtime of its own, so no state passes from one call to the next. The positions
// are copied out because the objects go away with the runtime on return.
std::vector<math::Vec3> runPile() {
  scene::SceneRuntime rt;
  registerClasses(rt.classes());
  rt.emplaceService<PhysicsWorld>();
  scene::SceneObject& ground = rt.createObject("Ground");
  ground.setPosition({0, -0.5f, 0});
  auto& g = ground.addComponent<BoxShape>();
  g.size = {20, 1, 20};
  g.refresh();
  std::vector<scene::SceneObject*> boxes;
  for (int i = 0; i < 20; ++i) {
    scene::SceneObject& o = rt.createObject("Box");
    // The small offsets and the tilt make the boxes land off-centre and topple, giving the solver
    // many contacts whose order could change the result.
    o.setPosition({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
    o.setEulerAngles({0, 17.0f * static_cast<float>(i), 5.0f});
    o.addComponent<PhysicsBody>();
    o.addComponent<BoxShape>();
    boxes.push_back(&o);
  }
  for (int i = 0; i < 150; ++i) rt.runFrame(0.02f);
  std::vector<math::Vec3> out;
  for (auto* b : boxes) out.push_back(b->position());
  return out;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsGiveIdenticalPositions) {
  log::setConsoleEnabled(false);
  auto first = runPile();
  auto second = runPile();
  ASSERT_EQ(first.size(), second.size());
  // Compared exactly, with no tolerance: a difference in the last bit of one coordinate is a
  // failure.
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].x, second[i].x) << i;
    EXPECT_EQ(first[i].y, second[i].y) << i;
    EXPECT_EQ(first[i].z, second[i].z) << i;
  }
  // The pile actually moved: boxes fell and tumbled.
  EXPECT_LT(first.back().y, 1.0f + 1.1f * 19 - 1.0f);
}

}  // namespace
}  // namespace hw::physics::testing
