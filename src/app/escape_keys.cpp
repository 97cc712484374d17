#include "app/escape_keys.h"

#include "platform/input/key_codes.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"

namespace hw::app {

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

void applyAppKeys(scene::SceneRuntime& runtime) {
  if (runtime.shutDown()) return;
  ui::UiService* ui = runtime.service<ui::UiService>();
  const input::Input& in = runtime.input();
  if (in.focusLost() && ui) pauseOnFocusLoss(runtime, *ui);
  if (in.keyDown(input::kEscape) && (!ui || pressEscape(runtime, *ui) == EscapeResult::NotHandled))
    runtime.requestQuit();
}

}  // namespace hw::app
