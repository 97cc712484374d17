#pragma once
// What the game does with the keys and window events that no behaviour reads, after each
// frame, from the input layer: so the keyboard, an input script and a recording behave the
// same, in a window and headless. Escape and losing the window's focus press the scene's
// pause button (the HUD's, so the HUD shows it); Escape on the pause panel presses its resume
// button; Escape where neither is there (a menu) quits.

#include <string_view>

namespace hw::scene {
class SceneRuntime;
}
namespace hw::ui {
class UiService;
}

namespace hw::app {

inline constexpr std::string_view kPauseButton = "PauseButton";
inline constexpr std::string_view kResumeButton = "ResumeButton";

enum class EscapeResult { Paused, Resumed, NotHandled };

/// Escape: presses the resume button when it can be pressed, else the pause button; NotHandled
/// when neither is there (a menu), where Escape keeps its old meaning.
EscapeResult pressEscape(scene::SceneRuntime& runtime, ui::UiService& ui);
/// The window lost focus: presses the pause button when it can be pressed.
bool pauseOnFocusLoss(scene::SceneRuntime& runtime, ui::UiService& ui);

/// After a frame: a focus loss reported this frame (pause) and Escape pressed this frame
/// (resume, pause or, where neither is there, the quit request).
void applyAppKeys(scene::SceneRuntime& runtime);

}  // namespace hw::app
