#pragma once
// The window's input source: keyboard, mouse, touches and game controllers, from SDL
// events. Left clicks and touches go, in this order, to a UI button under them, to the
// on-screen controls, or else to the game (Mouse0 and the pointer).

#include "platform/input/input_source.h"
#include "platform/math/math.h"
#include "render/touch_controls.h"

#include <SDL.h>

#include <bitset>
#include <functional>
#include <optional>
#include <vector>

namespace hw::render {

class DesktopInput final : public input::InputSource {
 public:
  /// True when a pressable UI button is under the point (screen pixels).
  using UiHitTest = std::function<bool(math::Vec2)>;

  DesktopInput(TouchControls& touch, UiHitTest uiHit);
  ~DesktopInput() override;
  DesktopInput(const DesktopInput&) = delete;
  DesktopInput& operator=(const DesktopInput&) = delete;

  /// Takes one SDL event; `windowSize` (pixels) places touches, which SDL gives as 0..1.
  void handleEvent(const SDL_Event& event, math::Vec2 windowSize);
  /// Lets go of every key, button and pointer (the window lost focus).
  void releaseAll();
  /// Whether focus changes reach the game (the input layer's focus lost / gained): a player's
  /// run, not a scripted window run that is never paused.
  void setReportFocus(bool report) { reportFocus_ = report; }

  void poll(long long frameNumber, input::InputFrame& frame) override;
  /// Turns a pressed key's code into the game's (the player's key map); -1 ignores the key.
  void setKeyMap(std::function<int(int)> map) { keyMap_ = std::move(map); }

  float mouseSensitivity = 0.1f;   // look axis units per pixel of mouse motion (right button held)
  float gamepadLookSpeed = 1.5f;   // look axis units per frame with the right stick fully over
  float gamepadDeadZone = 0.2f;    // stick fraction that reads 0

 private:
  static constexpr int kMousePointer = TouchControls::kMousePointerId;

  void pointerPressed(int pointerId, math::Vec2 p);
  void pointerMoved(int pointerId, math::Vec2 p);
  void pointerReleased(int pointerId, math::Vec2 p);
  void openController(int deviceIndex);
  void closeController(SDL_JoystickID instance);

  TouchControls& touch_;
  UiHitTest uiHit_;
  std::function<int(int)> keyMap_;
  std::bitset<input::kMaxKeyCode> keys_;
  std::bitset<input::kMaxKeyCode> tapped_;  // went down since the last poll: a tap within one frame still counts
  math::Vec2 pointer_{0.0f, 0.0f};
  bool pointerKnown_ = false;
  std::optional<int> gamePointer_;  // the pointer (mouse or finger) that the UI / the game holds
  bool gameClick_ = false;          // that pointer also holds Mouse0
  bool pointerTapped_ = false;      // went down since the last poll
  bool lookHeld_ = false;           // right mouse button: mouse look
  math::Vec2 lookDelta_{0.0f};      // pixels since the last poll
  std::vector<SDL_GameController*> controllers_;
  bool reportFocus_ = true;
  bool focusLost_ = false;    // since the last poll
  bool focusGained_ = false;
};

}  // namespace hw::render
