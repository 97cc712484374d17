#pragma once
// The touch controls show only while the scene has an active object named "TouchControls"
// (the play screen puts it among its on-screen controls) and the game is not paused. (Escape
// and focus loss are the app's, from the input layer: app/escape_keys.h.)

#include <string_view>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::render {

inline constexpr std::string_view kTouchControlsMarker = "TouchControls";

inline constexpr std::string_view kMovementStickName = "MovementStick";
/// False while the scene has deactivated its object named kMovementStickName.
bool sceneShowsMovementStick(const scene::SceneRuntime& runtime);
/// Whether the on-screen controls belong on this scene.
bool sceneWantsTouchControls(const scene::SceneRuntime& runtime);

}  // namespace hw::render
