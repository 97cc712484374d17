#pragma once
// A HUD with a pause button and a pause panel holding the resume button, each counting its
// presses: the base of the tests of the keys that pause and resume.

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::testing {

class PauseHudFixture : public PlatformFixture {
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

}  // namespace hw::testing
