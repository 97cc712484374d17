// The Gameplay goat walking: its model's legs swing, apart from each other and from frame to frame.
#include "app/game.h"
#include "platform/animation/animation_controller.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hw {
namespace {

TEST(GoatWalkRun, TheGameplayGoatsLegsSwingWhileItWalks) {
  const testing::TempDir dir("hornwild-goat-walk");
  app::GameOptions o;
  o.headless = true;
  o.scene = "Gameplay";
  o.dataDir = dir / "data";
  o.contentDir = HW_SOURCE_CONTENT_DIR;
  app::Game game(o);
  ASSERT_TRUE(game.init());
  scene::SceneObject* model = game.runtime().findByName("Animator");
  ASSERT_NE(model, nullptr);
  auto* animator = model->component<animation::AnimationController>();
  ASSERT_NE(animator, nullptr);
  scene::SceneObject* frontLeft = model->findChild("LegFrontLeft");
  scene::SceneObject* frontRight = model->findChild("LegFrontRight");
  ASSERT_NE(frontLeft, nullptr);
  ASSERT_NE(frontRight, nullptr);

  // Walking as the body would report it; set before each frame, as the body sets them each frame.
  auto walkFrames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      animator->setFloat("Move", 1.0f);
      animator->setFloat("Speed", 1.0f);
      animator->setBool("Grounded", true);
      game.runtime().runFrame(1.0f / 60.0f);
    }
  };
  scene::SceneObject* hoof = frontLeft->findChild("KneeFrontLeft/HoofFrontLeft");
  ASSERT_NE(hoof, nullptr);
  walkFrames(20);
  EXPECT_EQ(animator->currentState(), "Grounded");
  const math::Vec3 hoofEarly = hoof->position() - model->position();
  EXPECT_TRUE(animator->missingBones().empty());
  const math::Quat early = frontLeft->localRotation();
  const float apartEarly = math::angle(frontLeft->localRotation(), frontRight->localRotation());
  walkFrames(27);  // about half a stride later
  const math::Quat late = frontLeft->localRotation();
  EXPECT_GT(math::angle(early, late), 15.0f);
  EXPECT_GT(std::max(apartEarly, math::angle(frontLeft->localRotation(), frontRight->localRotation())), 15.0f);
  // The hoof, under the knee under the leg, swings along: forward or back by a good step.
  EXPECT_GT(std::abs((hoof->position() - model->position()).z - hoofEarly.z), 0.1f);
  game.shutdown();
}

}  // namespace
}  // namespace hw
