// The touch controls follow the scene's marker object and the pause; the movement stick its own.
#include "render/pause_keys.h"

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"
#include "support/pause_hud_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::render {
namespace {

class PauseKeys : public testing::PauseHudFixture {};

TEST_F(PauseKeys, TouchControlsShowOnlyWhileTheSceneRunsWithItsMarker) {
  ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": [{"name": "Menu", "components": [{"type": "UiPanel"}]}]})",
                                     "menu.json", "MainMenu"));
  EXPECT_FALSE(sceneWantsTouchControls(rt())) << "a menu has no marker";
  load(false);
  EXPECT_TRUE(sceneWantsTouchControls(rt()));
  rt().clock().timeScale = 0.0f;
  EXPECT_FALSE(sceneWantsTouchControls(rt())) << "hidden while paused";
  rt().clock().timeScale = 1.0f;
  rt().findByName("HUD")->setActive(false);  // the game-end panel has replaced the HUD
  EXPECT_FALSE(sceneWantsTouchControls(rt()));
}

TEST_F(PauseKeys, TheMovementStickShowsUnlessTheSceneHidesItsObject) {
  load(false);
  EXPECT_TRUE(sceneShowsMovementStick(rt())) << "a scene without the stick object keeps the stick";
  scene::SceneObject* goat = &rt().createObject("Player");
  scene::SceneObject& stick = rt().createObject("MovementStick", goat);
  EXPECT_TRUE(sceneShowsMovementStick(rt()));
  stick.setActive(false);
  EXPECT_FALSE(sceneShowsMovementStick(rt()));
  stick.setActive(true);
  EXPECT_TRUE(sceneShowsMovementStick(rt()));
  goat->setActive(false);  // hidden with its parent too
  EXPECT_FALSE(sceneShowsMovementStick(rt()));
}

}  // namespace
}  // namespace hw::render
