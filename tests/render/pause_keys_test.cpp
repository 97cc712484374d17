// The touch controls follow the scene's marker object and the pause; the movement stick its own.
#include "render/pause_keys.h"

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::render {
namespace {

class PauseKeys : public testing::PlatformFixture {
 protected:
  /// A HUD with a pause button and a pause panel (shown or not) holding the resume button.
  void load(bool panelShown, bool pauseInteractable = true) {
    const std::string scene = std::string(R"({"objects": [
      {"name": "HUD", "components": [{"type": "UiPanel"}], "children": [
        {"name": "PauseButton", "components": [{"type": "UiButton", "interactable": )") +
                              (pauseInteractable ? "true" : "false") + R"(}]},
        {"name": "TouchControls"}]},
      {"name": "PausePanel", "active": )" + (panelShown ? "true" : "false") + R"(, "components": [{"type": "UiPanel"}],
       "children": [{"name": "ResumeButton", "components": [{"type": "UiButton"}]}]}]})";
    ASSERT_TRUE(rt().loadSceneFromText(scene, "hud.json", "Gameplay")) << rt().lastLoadError();
    count("HUD/PauseButton", pauses_);
    count("PausePanel/ResumeButton", resumes_);
  }
  void count(const char* path, int& counter) {
    scene::SceneObject* o = rt().findByName(path);
    if (!o) o = findInactive(path);
    ASSERT_NE(o, nullptr) << path;
    o->component<ui::UiButton>()->addHandler([&counter] { ++counter; });
  }
  scene::SceneObject* findInactive(const std::string& path) {
    for (scene::SceneObject* r : rt().roots())
      for (scene::SceneObject* c : r->children())
        if (c->path() == path) return c;
    return nullptr;
  }
  ui::UiService& ui() { return *rt().service<ui::UiService>(); }
  int pauses_ = 0, resumes_ = 0;
};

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
