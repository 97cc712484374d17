#include "render/pause_keys.h"

#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"

#include <string>

namespace hw::render {

namespace {

/// Presses the first active object of that name when its button may be pressed.
bool pressIfPressable(scene::SceneRuntime& runtime, ui::UiService& ui, std::string_view name) {
  scene::SceneObject* o = runtime.findByName(name);
  if (!o) return false;
  const ui::UiButton* b = o->component<ui::UiButton>();
  if (!b || !b->pressable()) return false;
  return ui.click(runtime, o->path());
}

}  // namespace

EscapeResult pressEscape(scene::SceneRuntime& runtime, ui::UiService& ui) {
  // The pause panel is on top of the pause button: Escape there goes back to the game.
  if (pressIfPressable(runtime, ui, kResumeButton)) return EscapeResult::Resumed;
  if (pressIfPressable(runtime, ui, kPauseButton)) return EscapeResult::Paused;
  return EscapeResult::NotHandled;
}

bool pauseOnFocusLoss(scene::SceneRuntime& runtime, ui::UiService& ui) {
  return pressIfPressable(runtime, ui, kPauseButton);
}

namespace {
const scene::SceneObject* findAnyActivity(const scene::SceneObject& o, std::string_view name) {
  if (o.name() == name) return &o;
  for (const scene::SceneObject* c : o.children())
    if (const scene::SceneObject* f = findAnyActivity(*c, name)) return f;
  return nullptr;
}
}  // namespace

bool sceneShowsMovementStick(const scene::SceneRuntime& runtime) {
  // The scene hides the stick by deactivating its object named "MovementStick" (the jet flight
  // does); a scene without one keeps the stick.
  for (const scene::SceneObject* root : runtime.roots())
    if (const scene::SceneObject* stick = findAnyActivity(*root, kMovementStickName)) return stick->activeInHierarchy();
  return true;
}

bool sceneWantsTouchControls(const scene::SceneRuntime& runtime) {
  // A paused game has its panel where the controls would be.
  return runtime.clock().timeScale > 0.0f && runtime.findByName(kTouchControlsMarker) != nullptr;
}

}  // namespace hw::render
