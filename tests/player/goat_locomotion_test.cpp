// Walking, running, jumping, crouching, friction and the fast fall, played on the Gameplay goat.
#include "goat_fixture.h"

#include "platform/physics/box_shape.h"

namespace hw::player::testing {
namespace {

class GoatLocomotionTest : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so HasFatalFailure()
    // keeps settle() from stepping a goat that was never set up.
    if (!HasFatalFailure()) settle();
  }
  // A static box whose underside is `height` above the goat's feet.
  void ceiling(float height) {
    auto& o = rt().createObject("Ceiling");
    // The object sits at the box's centre, so half the 0.1 thickness is added: a height of 1.75
    // puts the centre at 1.80 and the underside at 1.75 above the feet.
    o.setPosition(goat->position() + math::Vec3(0.0f, height + 0.05f, 0.0f));
    auto& box = o.addComponent<physics::BoxShape>();
    box.size = {3.0f, 0.1f, 3.0f};
    box.refresh();
  }
};

struct SpeedRow {
  const char* name;
  bool run;
  float speed;  // metres per second on the ground
};

// The leading :: is needed, because inside hw::player::testing a plain testing names this
// namespace and not GoogleTest's.
class GoatSpeedTest : public GoatLocomotionTest, public ::testing::WithParamInterface<SpeedRow> {};

TEST_P(GoatSpeedTest, TheStickMovesTheGoatAtItsSpeedAlongTheCamera) {
  if (GetParam().run) in.hold(input::kLeftShift);
  in.axis(input::Axis::Horizontal, 1.0f);  // to the right: open street
  // The first 60 steps bring the goat up to speed and are left out; only the distance of the next
  // 30 is divided by their time, so the start-up does not lower the average.
  step(60);
  const math::Vec3 from = goat->position();
  step(30);
  const math::Vec3 moved = flat(goat->position() - from);
  EXPECT_NEAR(math::length(moved) / (30.0f * kDelta), GetParam().speed, 0.1f);
  EXPECT_GT(glm::dot(glm::normalize(moved), flat(body->cam->right())), 0.99f);
  ASSERT_NE(body->pM, nullptr);
  EXPECT_FLOAT_EQ(body->pM->staticFriction, 0.0f) << "a moving goat gets no friction";
  EXPECT_FLOAT_EQ(body->pM->dynamicFriction, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Goat, GoatSpeedTest,
                         ::testing::Values(SpeedRow{"walk", false, 2.3f}, SpeedRow{"run", true, 4.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoatLocomotionTest, TheRunKeyAtRestDoesNotRun) {
  in.hold(input::kLeftShift);
  step(60);
  // With Shift down and the stick centred runKeyPressed rests near 1; it nears 2 once the stick
  // moves as well. The animator's speed goes the other way, 2 at rest and 1 in motion.
  EXPECT_NEAR(body->runKeyPressed, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(body->goatanim->speed, 2.0f);
  EXPECT_NEAR(math::length(flat(rb->velocity())), 0.0f, 1e-3f);
  ASSERT_NE(body->pM, nullptr);
  EXPECT_FLOAT_EQ(body->pM->staticFriction, 3.0f) << "a goat standing still holds with friction 3";
  EXPECT_FLOAT_EQ(body->pM->dynamicFriction, 3.0f);
  in.axis(input::Axis::Vertical, -1.0f);
  step(60);
  EXPECT_NEAR(body->runKeyPressed, 2.0f, 1e-2f);
  EXPECT_FLOAT_EQ(body->goatanim->speed, 1.0f);
}

TEST_F(GoatLocomotionTest, SomethingJustInFrontStopsTheStickFromSettingSpeedOrAnimation) {
  auto& o = rt().createObject("Post");
  const scene::SceneObject& t = *body->transformToRotate;
  o.setPosition(t.position() + t.forward() * 0.45f + math::Vec3(0.0f, 0.5f, 0.0f));  // face 0.35 ahead
  auto& box = o.addComponent<physics::BoxShape>();
  box.size = {1.0f, 1.0f, 0.2f};
  box.refresh();
  body->rotationAux = t.rotation();
  step();
  // A precondition: if the probe missed the post, the zeros below would no longer speak of a
  // blocked goat.
  ASSERT_TRUE(body->SomethingInFront());
  in.axis(input::Axis::Vertical, 1.0f);
  step(30);
  EXPECT_EQ(body->playerAnimator->getFloat("Move"), 0.0f);
  EXPECT_EQ(body->playerAnimator->getFloat("AxisY"), 0.0f);
  EXPECT_NEAR(math::length(flat(rb->velocity())), 0.0f, 0.05f);
}

struct JumpRow {
  const char* name;
  float stick;     // Vertical axis, smoothed to this before the jump
  float up;        // expected speed along T's up axis, before the frame's extra gravity
  float forward;   // expected speed along T's forward axis
};

class GoatJumpTest : public GoatLocomotionTest, public ::testing::WithParamInterface<JumpRow> {};

TEST_P(GoatJumpTest, AJumpReplacesTheVelocity) {
  in.axis(input::Axis::Vertical, GetParam().stick);
  step(30);
  settle();
  in.hold(input::kSpace);
  step();
  in.release(input::kSpace);
  const scene::SceneObject& t = *body->transformToRotate;
  const math::Vec3 v = rb->velocity();
  // The same frame's extra gravity (10 per second squared) follows the jump.
  EXPECT_NEAR(glm::dot(v, t.up()), GetParam().up - 10.0f * kDelta, 1e-3f);
  EXPECT_NEAR(glm::dot(v, t.forward()), GetParam().forward, 1e-3f);
  // After the step the trigger may still be waiting, or the animator may already have used it up
  // by entering Jump, so either counts.
  EXPECT_TRUE(body->playerAnimator->getTrigger("Jump Forward") || body->playerAnimator->isInState("Jump"));
}

// At rest the upward speed is 7 / 1.1, about 6.36, with nothing forward; with the stick held it is
// 7 up and 4 forward. Forward is positive although the stick is at -1, because it is measured
// along T's own axis and not the camera's.
INSTANTIATE_TEST_SUITE_P(Goat, GoatJumpTest,
                         ::testing::Values(JumpRow{"at_rest", 0.0f, 7.0f / 1.1f, 0.0f},
                                           JumpRow{"moving", -1.0f, 7.0f, 4.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoatLocomotionTest, AHeldJumpKeyJumpsAgainOnEachLanding) {
  in.hold(input::kSpace);
  int takeOffs = 0;
  bool wasUp = false;
  for (int i = 0; i < 240; ++i) {
    step();
    const bool up = rb->velocity().y > 3.0f;
    // Counts only the step on which the upward speed first passes 3, so one ascent of many steps
    // is one take-off: speeds of 6, 4, 2, -5, 6 give two.
    if (up && !wasUp) ++takeOffs;
    wasUp = up;
  }
  EXPECT_GE(takeOffs, 3);
}

struct FallRow {
  float vy;
  bool ragdolls;
};

class GoatFallTest : public GoatLocomotionTest, public ::testing::WithParamInterface<FallRow> {};

TEST_P(GoatFallTest, OnlyAFallFasterThanFifteenStartsARagdoll) {
  // High above the city with gravity off, so the physics step leaves the set speed alone.
  goat->setPosition({0.0f, 40.0f, 0.0f});
  rb->setUseGravity(false);
  rb->setVelocity({0.0f, GetParam().vy, 0.0f});
  step();
  EXPECT_EQ(body->ragdollh->state == RagdollHelper::RagdollState::ragdolled, GetParam().ragdolls) << GetParam().vy;
}

// The two rows sit on either side of the limit: exactly -15 is still an ordinary fall and -15.1 is
// not.
INSTANTIATE_TEST_SUITE_P(Goat, GoatFallTest, ::testing::Values(FallRow{-15.1f, true}, FallRow{-15.0f, false}));

TEST_F(GoatLocomotionTest, ALowCeilingKeepsTheGoatCrouchedAndTheJumpKeyCannotStandItUp) {
  ceiling(1.75f);  // 1.25 above the probe's start 0.5 over the feet: inside its 1.4
  step(5);
  EXPECT_TRUE(body->crouch);
  tap(input::kC);
  EXPECT_TRUE(body->crouch) << "the crouch key under a ceiling keeps it crouched";
  in.hold(input::kSpace);
  step(60);
  EXPECT_TRUE(body->crouch);
  EXPECT_NEAR(body->_capsuleSize, body->crouchHeight, 0.01f);
  // The capsule is 1.8 times the crouch height but at least two radii tall, since a capsule cannot
  // be shorter than its two round ends.
  EXPECT_NEAR(body->capsuleC->height, std::max(body->crouchHeight * 1.8f, 2.0f * body->capsuleC->radius), 0.01f);
}

TEST_F(GoatLocomotionTest, UnderAHighCeilingTheCrouchKeyTogglesAndTheJumpKeyStands) {
  ceiling(2.0f);  // 1.5 above the probe's start: out of its reach
  step(5);
  EXPECT_FALSE(body->crouch);
  tap(input::kC);
  EXPECT_TRUE(body->crouch);
  step(60);
  EXPECT_NEAR(body->currentMovementState, 0.0f, 0.05f) << "the State parameter eases to crouching";
  in.axis(input::Axis::Vertical, -1.0f);
  step(30);
  const math::Vec3 from = goat->position();
  step(30);
  EXPECT_NEAR(math::length(flat(goat->position() - from)) / (30.0f * kDelta), body->crouchSpeed, 0.1f);
  tap(input::kSpace);
  EXPECT_FALSE(body->crouch);
}

}  // namespace
}  // namespace hw::player::testing
