#pragma once
// SDL's key, mouse-button and game-controller numbering to the input layer's key codes.

#include <SDL.h>

#include <optional>

namespace hw::render {

/// The input layer's code of an SDL key, or nothing for a key the game has no code for.
std::optional<int> keyCodeFromSdl(SDL_Keycode key);

/// SDL_BUTTON_LEFT -> Mouse0 (323), right -> Mouse1, middle -> Mouse2.
std::optional<int> mouseButtonCode(int sdlButton);

/// The key a game-controller button stands for: A jump (Space), B crouch (C), X attack (2),
/// Y rope (K), left shoulder release (1), right shoulder jet (J), left stick click run
/// (Left Shift), back switch shoulder (T).
std::optional<int> gamepadButtonCode(SDL_GameControllerButton button);

}  // namespace hw::render
