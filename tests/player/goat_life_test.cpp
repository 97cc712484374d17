// Life, death and revival, and the ragdoll they switch, on the Gameplay goat.
#include "goat_fixture.h"

#include "platform/audio/sound_source.h"
#include "platform/physics/capsule_shape.h"

namespace hw::player::testing {
namespace {

using State = RagdollHelper::RagdollState;

// Takes the settled goat through damage, death, ragdoll and getting up, checking the life value,
// the dead flag and the ragdoll state after each move. Going limp frees the hips and camera rig
// from the goat and gives the bones to physics; getting up attaches them again, and a timed blend
// then returns the main body to physics. Death and ToggleRagdoll lead into the same ragdolled
// state. The footstep test and the table of get-up states stand apart from that cycle.
class GoatLifeTest : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    if (!HasFatalFailure()) settle();
  }
};

TEST_F(GoatLifeTest, DamageTakesLifeAndTheFourthBlowKills) {
  // Life starts at 100 and loses 30 a blow; the fourth would leave -20, but life is held at 0.
  const float expected[] = {70.0f, 40.0f, 10.0f};
  for (float e : expected) {
    body->Damage(30.0f);
    EXPECT_FLOAT_EQ(body->life, e);
    EXPECT_FALSE(body->dead);
    EXPECT_EQ(body->ragdollState(), State::animated);
  }
  body->Damage(30.0f);
  EXPECT_TRUE(body->dead);
  EXPECT_FLOAT_EQ(body->life, 0.0f);
  EXPECT_EQ(body->ragdollState(), State::ragdolled);
  body->Damage(30.0f);
  EXPECT_FLOAT_EQ(body->life, 0.0f) << "a dead body takes no more damage";
}

TEST_F(GoatLifeTest, DamageToExactlyNothingLeftKills) {
  body->Damage(99.5f);
  EXPECT_FALSE(body->dead);
  // 99.5 and 0.5 are exact in binary, so life lands on precisely 0 and this catches a death check
  // that asks for less than zero.
  body->Damage(0.5f);
  EXPECT_TRUE(body->dead);
}

TEST_F(GoatLifeTest, ReviveOnALiveBodyDoesNothing) {
  body->Damage(25.0f);
  body->Revive();
  EXPECT_FLOAT_EQ(body->life, 75.0f);
  EXPECT_EQ(body->ragdollState(), State::animated);
}

TEST_F(GoatLifeTest, ReviveBringsADeadBodyBackWithFullLife) {
  body->Die();
  step(30);
  body->Revive();
  EXPECT_FALSE(body->dead);
  EXPECT_FLOAT_EQ(body->life, 100.0f);
  // Full life and the cleared dead flag come at once, but the pose is still blending; the animated
  // state follows later.
  EXPECT_EQ(body->ragdollState(), State::blendToAnim);
}

TEST_F(GoatLifeTest, LifeTakenDirectlyLeavesTheGoatAliveAndWalking) {
  // Writing the field goes round Damage, so this shows that low life by itself does not kill.
  body->life = 0.0f;
  in.axis(input::Axis::Horizontal, 1.0f);
  const math::Vec3 from = goat->position();
  step(30);
  EXPECT_FALSE(body->dead);
  EXPECT_GT(math::length(flat(goat->position() - from)), 0.3f);
}

TEST_F(GoatLifeTest, ARagdollDropsTheBonesOnPhysicsAndTheBodyFollowsTheHips) {
  body->ToggleRagdoll();
  ASSERT_EQ(body->ragdollState(), State::ragdolled);
  scene::SceneObject* hips = body->hipsBone();
  ASSERT_NE(hips, nullptr);
  // The goat is moved to the hips while limp, so the hips have to be free of it: as its child they
  // would be carried along by each move.
  EXPECT_EQ(hips->parent(), nullptr);
  EXPECT_EQ(body->cameraParent->parent(), nullptr);
  EXPECT_FALSE(body->playerAnimator->enabled());
  EXPECT_FALSE(body->capsuleC->enabled());
  EXPECT_TRUE(rb->isKinematic());
  for (const auto& b : body->boneRb) EXPECT_FALSE(b->isKinematic()) << b->object().name();
  const float hipsStart = hips->position().y;
  step(180);
  EXPECT_LT(hips->position().y, hipsStart - 0.2f) << "the legs fold and the hips come down";
  EXPECT_NEAR(math::distance(goat->position(), hips->position()), 0.0f, 1e-3f);
}

TEST_F(GoatLifeTest, TheJumpKeyGetsTheGoatUpAndTheBlendHandsThePhysicsBack) {
  body->ToggleRagdoll();
  step(120);  // lie still
  in.hold(input::kSpace);
  step();
  in.release(input::kSpace);
  ASSERT_EQ(body->ragdollState(), State::blendToAnim);
  const std::string getUp = body->playerAnimator->currentState(0);
  // Either state is accepted, since the way the goat comes to lie depends on the physics of the
  // fall.
  EXPECT_TRUE(getUp == "Get Up Front" || getUp == "Get Up Back") << getUp;
  EXPECT_EQ(body->hipsBone()->parent(), body->hipsParent.get());
  EXPECT_EQ(body->cameraParent->parent(), goat);
  for (const auto& b : body->boneRb) EXPECT_TRUE(b->isKinematic());
  // The cast drops any part of a frame, and two more frames make sure the blend is over: a
  // blendTime of 0.5 would give 30 + 2.
  step(static_cast<int>(body->ragdollh->blendTime / kDelta) + 2);
  EXPECT_EQ(body->ragdollState(), State::animated);
  EXPECT_FALSE(rb->isKinematic());
  EXPECT_TRUE(rb->useGravity());
}

TEST_F(GoatLifeTest, AStepSoundsEachTimeTheFeetComeTogetherAfterBeingApart) {
  auto* source = body->audioSource.get();
  ASSERT_NE(source, nullptr);
  scene::SceneObject& left = *body->leftFoot;
  const math::Vec3 home = left.localPosition();
  left.setLocalPosition(home + math::Vec3(0.0f, 0.0f, 0.6f));  // apart: more than factor 0.45
  step();
  EXPECT_TRUE(body->leftCanStep);
  // Feet apart only arm the step; the sound comes when they meet, and the flag is cleared with it
  // so that one meeting gives one step.
  EXPECT_FALSE(source->isPlaying());
  left.setLocalPosition(home);
  step();
  EXPECT_FALSE(body->leftCanStep);
  EXPECT_TRUE(source->isPlaying());
}

struct GetUpRow {
  math::Vec3 hipsUp;
  const char* state;
};

TEST(RagdollGetUp, HowTheHipsLieChoosesTheGetUpState) {
  // Only the sign of y decides: 0.2 up is still front although z is larger, and -0.1 is already
  // back although x is larger.
  const GetUpRow rows[] = {{{0.0f, 1.0f, 0.0f}, "Get Up Front"},
                           {{0.3f, 0.2f, 0.9f}, "Get Up Front"},
                           {{0.0f, -1.0f, 0.0f}, "Get Up Back"},
                           {{0.9f, -0.1f, 0.0f}, "Get Up Back"}};
  for (const auto& r : rows) EXPECT_STREQ(RagdollHelper::getUpState(r.hipsUp), r.state);
}

}  // namespace
}  // namespace hw::player::testing
