#include "platform/physics/physics_body.h"
#include "platform/physics/sphere_shape.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/player_behaviour.h"
#include "player/transform_path_maker.h"
#include "rope/ropethrowscript.h"
#include "support/scene_fixture.h"

namespace hw::player {
namespace {

using State = RagdollHelper::RagdollState;

class PlayerRigTest : public testing::SceneFixture {};

TEST_F(PlayerRigTest, GameplayRigCarriesEveryBehaviourWithItsConstructionValues) {
  ASSERT_TRUE(rt().loadSceneNow("Gameplay")) << rt().lastLoadError();
  scene::SceneObject* goat = rt().findByTag("Player");
  ASSERT_NE(goat, nullptr);
  EXPECT_EQ(goat, rt().findByName("Player"));
  auto* body = goat->component<PlayerBehaviour>();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->life, 100.0f);
  EXPECT_FALSE(body->dead);
  EXPECT_FALSE(body->flynow);
  EXPECT_FALSE(body->flyend);
  EXPECT_EQ(body->cameraBehaviour.get(), goat->component<CameraBehaviour>());
  EXPECT_EQ(body->cam.get(), rt().camera());
  EXPECT_FLOAT_EQ(goat->component<CameraBehaviour>()->maxDistance, 4.0f);
  auto* controller = goat->component<Controller>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->xAxis, 0.0f);
  EXPECT_EQ(controller->yAxis, 0.0f);
  EXPECT_NE(goat->component<TransformPathMaker>(), nullptr);
  EXPECT_NE(goat->component<physics::PhysicsBody>(), nullptr);
  auto* rope = goat->component<rope::ropethrowscript>();
  ASSERT_NE(rope, nullptr);
  EXPECT_FALSE(rope->lookonce);
  EXPECT_GE(rope->ragdoll.size(), 7u);
  EXPECT_GE(rope->die.size(), 2u);
  EXPECT_NE(rt().findByName("Animator"), nullptr);
}

TEST_F(PlayerRigTest, DieAndToggleRagdollFollowTheRagdollState) {
  auto& goat = rt().createObject("Player");
  auto& helper = goat.addComponent<RagdollHelper>();
  auto& body = goat.addComponent<PlayerBehaviour>();
  body.ragdollh = &helper;
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::ragdolled);
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::blendToAnim);

  helper.state = State::animated;
  body.life = 40.0f;
  body.Die();
  EXPECT_TRUE(body.dead);
  EXPECT_EQ(body.life, 0.0f);
  EXPECT_EQ(helper.state, State::ragdolled);
  helper.state = State::blendToAnim;
  body.Die();  // only an animated body starts a ragdoll
  EXPECT_EQ(helper.state, State::blendToAnim);
}

TEST_F(PlayerRigTest, ToggleRagdollWaitsWhileTheHipsMoveFasterThanOneUnitPerSecond) {
  auto& goat = rt().createObject("Player");
  auto& helper = goat.addComponent<RagdollHelper>();
  auto& body = goat.addComponent<PlayerBehaviour>();
  auto& hips = rt().createObject("Hips", &goat);
  auto& hipsBody = hips.addComponent<physics::PhysicsBody>();
  hips.addComponent<physics::SphereShape>();
  hipsBody.setUseGravity(false);
  body.ragdollh = &helper;
  body.hips = &hips;
  frame();

  hipsBody.setVelocity({0.0f, 0.0f, 3.0f});
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::animated);
  hipsBody.setVelocity({0.0f, 0.5f, 0.0f});
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::ragdolled);
}

}  // namespace
}  // namespace hw::player
