/*
 * Translates SDL key, mouse and gamepad codes into the program's input codes, keeping no state.
 * Gamepad buttons become keyboard codes, so code that reads keys needs no gamepad case, but cannot
 * tell the two devices apart. Input without a counterpart gives nullopt.
 */
#include "render/sdl_keys.h"

#include "platform/input/key_codes.h"

namespace hw::render {

std::optional<int> keyCodeFromSdl(SDL_Keycode key) {
  // SDL's codes for printable keys are their (lower-case) characters, as ours are.
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  // Also passes control characters such as Return, Escape and Tab; Delete is 127 and ends as
  // nullopt.
  if (key > 0 && key < 127) return static_cast<int>(key);
  // SDL numbers F1 to F12 in one run, so F3 becomes kF1 + 2; F13 starts another run, hence the
  // upper bound.
  if (key >= SDLK_F1 && key <= SDLK_F12) return input::kF1 + static_cast<int>(key - SDLK_F1);
  switch (key) {
    case SDLK_UP: return input::kUpArrow;
    case SDLK_DOWN: return input::kDownArrow;
    case SDLK_RIGHT: return input::kRightArrow;
    case SDLK_LEFT: return input::kLeftArrow;
    case SDLK_LSHIFT: return input::kLeftShift;
    case SDLK_RSHIFT: return input::kRightShift;
    case SDLK_LCTRL: return input::kLeftControl;
    case SDLK_RCTRL: return input::kRightControl;
    case SDLK_LALT: return input::kLeftAlt;
    case SDLK_RALT: return input::kRightAlt;
    case SDLK_KP_ENTER: return input::kReturn;
    default: return std::nullopt;
  }
}

std::optional<int> mouseButtonCode(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return input::kMouse0;
    // SDL counts middle as 2 and right as 3, so the buttons are matched by name, not by offset.
    case SDL_BUTTON_RIGHT: return input::kMouse1;
    case SDL_BUTTON_MIDDLE: return input::kMouse2;
    default: return std::nullopt;
  }
}

std::optional<int> gamepadButtonCode(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return input::kSpace;
    case SDL_CONTROLLER_BUTTON_B: return input::kC;
    case SDL_CONTROLLER_BUTTON_X: return input::k2;
    case SDL_CONTROLLER_BUTTON_Y: return input::kK;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return input::k1;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return input::kJ;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return input::kLeftShift;
    case SDL_CONTROLLER_BUTTON_BACK: return input::kT;
    // The weapon keys: take out or put away, next and previous.
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return input::kTab;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return input::kR;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return input::kE;
    // Start, Guide, the right stick's press and D-pad down end here.
    default: return std::nullopt;
  }
}

}  // namespace hw::render
