// The goat body's rules played on the play scene's goat over a street of the test's own: the
// glide of a flight started in the air, speeds by stance, friction while blending back, the jump
// and the get-up, the stick in the air, what a ragdoll start resets, and the climb probe's reach
// with the weapon put away for the climb.
#include "platform/animation/animation_controller.h"
#include "platform/input/key_codes.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "player/ragdoll_helper.h"
#include "player/transform_path_maker.h"
#include "player/weapon_base.h"
#include "support/world.h"

#include <string>

namespace hw::player {
namespace {

using scene::SceneObject;
using State = RagdollHelper::RagdollState;

constexpr float kFrameSeconds = 1.0f / 60.0f;  // seconds; the goat's per-frame rules are tuned for 60 a second

class BodyRulesTest : public testing::WorldFixture {
 protected:
  BodyRulesTest() {
    goat({"RatingPrompt"});
    ground();
    body = rig_.body;
    rb = rig_.rb;
    controller = rig_.controller;
  }

  void SetUp() override {
    ASSERT_NE(body, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(body->ragdollh, nullptr);
    ASSERT_NE(body->pathMaker, nullptr);
    settle();
    ASSERT_TRUE(body->grounded && body->inMoveState) << "the goat never stood on the street";
  }

  void step(int n = 1) { frames(n, kFrameSeconds); }
  void tap(int key) {
    hold(key);
    step();
    release(key);
  }
  void settle() {
    for (int i = 0; i < 180 && !(body->grounded && body->inMoveState && std::abs(rb->velocity().y) < 0.05f); ++i) step();
  }
  static math::Vec3 flat(math::Vec3 v) {
    v.y = 0.0f;
    return v;
  }
  // A weapon of the game's own template, picked up and taken out.
  WeaponBase& armed() {
    scene::SceneObject* tpl = rt().resourceTemplate("weapons/pistol");
    EXPECT_NE(tpl, nullptr);
    auto* w = rt().spawn(*tpl, {30.0f, 0.1f, 30.0f}, math::kIdentity)->component<WeaponBase>();
    body->collidedWith = &w->object();
    step();
    tap(controller->EquipWeaponKey);
    EXPECT_TRUE(body->equippedWeapon);
    return *w;
  }

  PlayerBehaviour* body = nullptr;
  physics::PhysicsBody* rb = nullptr;
  Controller* controller = nullptr;
};

TEST_F(BodyRulesTest, AFlightStartedInTheAirGlidesDownAndFurtherOnceThePowerEnds) {
  struct Row {
    const char* name;
    bool grounded;  // as the last ground check before the flight left it
    bool flynow;    // powered; the glide has only flyend
    float up, forward;  // metres moved along the camera's up and forward axes in one frame
  };
  const Row rows[] = {
      {"powered, from the ground", true, true, 0.21f, 0.453f},
      {"powered, from the air", false, true, 0.21f, 0.453f},
      {"glide, from the ground", true, false, 0.21f, 0.453f},
      {"glide, from the air", false, false, 0.21f - 0.2f, 0.453f + 0.151f},
  };
  rig_.camera->setEnabled(false);  // the camera's axes stay put
  rb->setKinematic(true);           // only the flight's own steps move it
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rig_.goat->setPosition({0.0f, 30.0f, 0.0f});
    body->flynow = row.flynow;
    body->flyend = true;
    body->grounded = row.grounded;
    const math::Vec3 up = rig_.cam->up(), forward = rig_.cam->forward();
    const math::Vec3 before = rig_.goat->position();
    step();
    const math::Vec3 moved = rig_.goat->position() - before;
    EXPECT_NEAR(glm::dot(moved, up), row.up, 1e-4f);
    EXPECT_NEAR(glm::dot(moved, forward), row.forward, 1e-4f);
  }
}

TEST_F(BodyRulesTest, TheStickSetsTheSpeedOfTheStanceTheAnimatorIsIn) {
  // Running, then the crouch key: the animator eases from standing to crouching over a few
  // frames, and the body runs no more from the first of them.
  hold(controller->RunKey);
  keys_.axis(input::Axis::Horizontal, 1.0f);
  step(90);
  EXPECT_NEAR(math::length(flat(rb->velocity())), body->runSpeed, 1e-3f);
  tap(controller->CrouchKey);
  ASSERT_TRUE(body->crouch);
  int easing = 0;
  for (int i = 0; i < 60; ++i) {
    step();
    const float s = body->currentMovementState;
    const float expected = s < 0.5f ? body->crouchSpeed : body->walkSpeed;
    ASSERT_NEAR(math::length(flat(rb->velocity())), expected, 1e-3f) << "frame " << i << ", State " << s;
    if (s >= 0.5f) ++easing;
  }
  EXPECT_GT(easing, 2) << "the stance eases over several frames";
}

TEST_F(BodyRulesTest, FrictionHoldsTheGoatWhileItBlendsBackFromARagdollEvenWithTheStickHeld) {
  keys_.axis(input::Axis::Horizontal, 1.0f);
  step(30);
  ASSERT_FLOAT_EQ(body->pM->staticFriction, 0.0f) << "a goat moving on its feet has no friction";
  body->ToggleRagdoll();
  ASSERT_EQ(body->ragdollh->state, State::ragdolled);
  step(90);  // the hips come to rest: a body still moving does not switch back
  body->ToggleRagdoll();
  ASSERT_EQ(body->ragdollh->state, State::blendToAnim);
  ASSERT_FALSE(math::length(body->moveAxis) == 0.0f) << "the stick still asks to move";
  for (int i = 0; i < 10 && body->ragdollh->state == State::blendToAnim; ++i) {
    step();
    if (body->ragdollh->state != State::blendToAnim) break;
    EXPECT_FLOAT_EQ(body->pM->staticFriction, 3.0f) << "frame " << i;
    EXPECT_FLOAT_EQ(body->pM->dynamicFriction, 3.0f) << "frame " << i;
  }
}

TEST_F(BodyRulesTest, TheJumpKeyFirstStandsACrouchedGoatUpAndJumpsOnlyOnTheNextFrame) {
  tap(controller->CrouchKey);
  step(30);
  ASSERT_TRUE(body->crouch);
  ASSERT_TRUE(body->grounded && body->inMoveState);
  hold(controller->JumpKey);
  step();
  EXPECT_FALSE(body->crouch) << "the jump key stands it up";
  EXPECT_LT(rb->velocity().y, 1.0f) << "no jump from a crouch";
  EXPECT_FALSE(body->playerAnimator->getTrigger("Jump Forward"));
  step();
  EXPECT_GT(rb->velocity().y, 5.0f) << "standing, the held key jumps";
}

TEST_F(BodyRulesTest, OffTheGroundTheStickNoLongerSetsTheVelocity) {
  keys_.axis(input::Axis::Horizontal, 1.0f);
  step(30);
  ASSERT_NEAR(math::length(flat(rb->velocity())), body->walkSpeed, 1e-3f);
  // Lifted off the street: the first frame still reads the last ground check, the next does not.
  rig_.goat->setPosition(rig_.goat->position() + math::Vec3(0.0f, 5.0f, 0.0f));
  step();
  ASSERT_FALSE(body->grounded);
  rb->setVelocity({0.0f, rb->velocity().y, 0.0f});
  step();
  ASSERT_TRUE(body->inMoveState) << "the animator is still on its feet: only the ground check decides";
  EXPECT_NEAR(math::length(flat(rb->velocity())), 0.0f, 1e-3f);
}

TEST_F(BodyRulesTest, ARagdollStartStandsTheCrouchUpStopsThePathAndPutsTheWeaponAway) {
  WeaponBase& w = armed();
  tap(controller->CrouchKey);
  ASSERT_TRUE(body->crouch);
  TransformPathMaker& path = *body->pathMaker;
  path.points = {math::Vec3(0.0f), math::Vec3(0.0f, 1.0f, 0.0f)};
  path.pointsTime = {1.0f, 1.0f};
  path.Play();
  path.NextState();
  ASSERT_TRUE(path.play);
  ASSERT_EQ(path.state, 1);
  // A fall faster than 15 a second starts the ragdoll.
  rig_.goat->setPosition({0.0f, 40.0f, 0.0f});
  rb->setKinematic(false);
  rb->setUseGravity(false);
  rb->setVelocity({0.0f, -16.0f, 0.0f});
  step();
  ASSERT_EQ(body->ragdollh->state, State::ragdolled);
  EXPECT_FALSE(body->crouch);
  EXPECT_FALSE(path.play);
  EXPECT_EQ(path.state, 0);
  EXPECT_FALSE(body->equippedWeapon);
  (void)w;
}

TEST_F(BodyRulesTest, TheClimbProbeLooksDownFromAboveTheHeadJustAheadOfTheGoat) {
  struct Row {
    const char* name;
    float face;  // metres from the goat's centre to the ledge's near face, along its facing
    float top;   // height of the ledge's top above the feet
    bool found;
  };
  // The probe starts 0.45 ahead and 2.1 character heights up, and looks 1.8 down.
  const float start = 2.1f * body->characterHeight;
  const Row rows[] = {
      {"ahead, just under the start", 0.40f, start - 0.05f, true},
      {"ahead, just within reach", 0.40f, start - 1.75f, true},
      {"ahead, just out of reach", 0.40f, start - 1.85f, false},
      {"ahead, above the start", 0.40f, start + 0.05f, false},
      {"face beyond the probe", 0.50f, start - 0.5f, false},
  };
  const math::Quat face = math::lookRotation(math::kRight);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    settle();
    const math::Vec3 feet = rig_.goat->position();
    SceneObject& ledge = box("Ledge", "Untagged", feet + math::Vec3(row.face + 1.0f, row.top * 0.5f, 0.0f),
                             {2.0f, row.top, 4.0f});
    body->rotationAux = face;
    body->transformToRotate->setRotation(face);
    step();
    EXPECT_EQ(body->climbHit, row.found);
    if (row.found) {
      EXPECT_NEAR(body->climbY, feet.y + row.top, 2e-3f);
    }
    EXPECT_FALSE(body->climbing);
    rt().destroyNow(&ledge);
    step();
  }
}

TEST_F(BodyRulesTest, AClimbPutsTheWeaponAwayAndTakesItOutOnTop) {
  WeaponBase& w = armed();
  const math::Quat face = math::lookRotation(math::kRight);
  const math::Vec3 feet = rig_.goat->position();
  box("Wall", "Climbable", feet + math::Vec3(1.4f, 0.8f, 0.0f), {2.0f, 1.6f, 4.0f});
  body->rotationAux = face;
  body->transformToRotate->setRotation(face);
  hold(controller->JumpKey);
  step();
  release(controller->JumpKey);
  ASSERT_TRUE(body->climbing);
  EXPECT_FALSE(body->equippedWeapon);
  EXPECT_TRUE(body->equippedbefore);
  for (int i = 0; i < 600 && (body->pathMaker->play || body->climbHit); ++i) step();
  ASSERT_FALSE(body->climbHit) << "the climb never ended";
  EXPECT_TRUE(body->equippedWeapon);
  EXPECT_FALSE(body->equippedbefore);
  EXPECT_EQ(body->currentWeapon.get(), &w);
}

struct GetUpRow {
  float hipsHeight;  // metres above the street when the key is pressed
  bool getsUp;
};

class GetUpRulesTest : public BodyRulesTest, public ::testing::WithParamInterface<GetUpRow> {};

// The probe is a sphere of 0.2 cast 3 down from a metre above the hips: it meets a street at
// most 3.2 below its start, 2.2 below the hips.
TEST_P(GetUpRulesTest, TheJumpKeyGetsAFallenGoatUpOnlyWithGroundWithinThreeBelowItsHips) {
  const GetUpRow& row = GetParam();
  body->ToggleRagdoll();
  ASSERT_EQ(body->ragdollh->state, State::ragdolled);
  SceneObject* hips = body->hipsBone();
  ASSERT_NE(hips, nullptr);
  math::Vec3 at = hips->position();
  at.y = row.hipsHeight;
  hips->setPosition(at);
  for (auto* b : hips->componentsInChildren<physics::PhysicsBody>()) b->setVelocity(math::Vec3(0.0f));
  hold(controller->JumpKey);
  step();
  EXPECT_EQ(body->ragdollh->state != State::ragdolled, row.getsUp);
}

INSTANTIATE_TEST_SUITE_P(Heights, GetUpRulesTest,
                         ::testing::Values(GetUpRow{0.5f, true}, GetUpRow{2.0f, true}, GetUpRow{2.5f, false},
                                           GetUpRow{6.0f, false}));

}  // namespace
}  // namespace hw::player
