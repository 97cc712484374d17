#pragma once
// What the desktop adds to the game's own pause: Escape and losing the window's focus press
// the scene's pause button (the HUD's, so the HUD shows it), and Escape on the pause panel
// presses its resume button. The touch controls show only while the scene has an active
// object named "TouchControls" (the play screen puts it among its on-screen controls) and
// the game is not paused.

#include <string_view>

namespace hw::scene {
class SceneRuntime;
}
namespace hw::ui {
class UiService;
}

namespace hw::render {

inline constexpr std::string_view kPauseButton = "PauseButton";
inline constexpr std::string_view kResumeButton = "ResumeButton";
inline constexpr std::string_view kTouchControlsMarker = "TouchControls";

enum class EscapeResult { Paused, Resumed, NotHandled };

/// Escape: presses the resume button when it can be pressed, else the pause button; NotHandled
/// when neither is there (a menu), where Escape keeps its old meaning.
EscapeResult pressEscape(scene::SceneRuntime& runtime, ui::UiService& ui);
/// The window lost focus: presses the pause button when it can be pressed.
bool pauseOnFocusLoss(scene::SceneRuntime& runtime, ui::UiService& ui);
inline constexpr std::string_view kMovementStickName = "MovementStick";
/// False while the scene has deactivated its object named kMovementStickName.
bool sceneShowsMovementStick(const scene::SceneRuntime& runtime);
/// Whether the on-screen controls belong on this scene.
bool sceneWantsTouchControls(const scene::SceneRuntime& runtime);

}  // namespace hw::render
