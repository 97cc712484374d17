/*
 * Gathers SDL events between polls and turns them into one input frame. handleEvent() records
 * keys, buttons, pointer and look motion; mouse and fingers share the pointer methods, which offer
 * a press to the UI first, then to the touch controls, then to the game. poll() combines what is
 * held with what was tapped since the last poll, reads the gamepads directly, and clears the
 * one-time values so that each is delivered once.
 */
#include "render/desktop_input.h"

#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "render/sdl_keys.h"
#include "render/touch_controls.h"

#include <algorithm>
#include <cmath>

namespace hw::render {

namespace {
// Keeping the low 30 bits makes SDL's 64-bit finger id fit a non-negative int.
int fingerPointer(SDL_FingerID id) { return static_cast<int>(id & 0x3fffffff); }

// With a dead zone of 0.2, a reading of 0.1 gives 0, 0.6 gives 0.5 and 1.0 stays 1.0. The clamp is
// needed because the raw minimum, -32768, lands just below -1. deadZone must stay below 1, or the
// rescaling divides by zero.
float stick(SDL_GameController* pad, SDL_GameControllerAxis axis, float deadZone) {
  float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
  v = std::clamp(v, -1.0f, 1.0f);
  if (std::fabs(v) < deadZone) return 0.0f;
  // Rescale so the value still starts at 0 just past the dead zone.
  return (v - std::copysign(deadZone, v)) / (1.0f - deadZone);
}
}  // namespace

DesktopInput::DesktopInput(TouchControls& touch, UiHitTest uiHit) : touch_(touch), uiHit_(std::move(uiHit)) {
  // Opens pads that are already plugged in. SDL may also announce these with an added event, which
  // openController() recognises as a duplicate.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) openController(i);
}

DesktopInput::~DesktopInput() {
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
}

void DesktopInput::openController(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    log::warn("gamepad {} could not be opened: {}", deviceIndex, SDL_GetError());
    return;
  }
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  for (SDL_GameController* have : controllers_)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(have)) == id) {
      // SDL counts the opens of a controller, so this gives back only the extra one and the stored
      // handle stays valid.
      SDL_GameControllerClose(c);
      return;
    }
  log::info("gamepad connected: {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed");
  controllers_.push_back(c);
}

// Takes an instance id, whereas openController() takes a device index: SDL puts a different kind
// of number into the removed event than into the added one.
void DesktopInput::closeController(SDL_JoystickID instance) {
  std::erase_if(controllers_, [instance](SDL_GameController* c) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != instance) return false;
    SDL_GameControllerClose(c);
    return true;
  });
}

void DesktopInput::pointerPressed(int pointerId, math::Vec2 p) {
  if (uiHit_ && uiHit_(p)) {
    // A press on the UI holds the pointer but leaves gameClick_ off, so the frame reports a
    // pressed pointer without kMouse0. While one pointer is held, further presses on the UI are
    // swallowed.
    if (!gamePointer_) {
      gamePointer_ = pointerId;
      gameClick_ = false;
      pointerTapped_ = true;
      pointer_ = p;
      pointerKnown_ = true;
    }
    return;
  }
  if (touch_.pointerDown(pointerId, p)) return;
  if (!gamePointer_) {
    gamePointer_ = pointerId;
    gameClick_ = true;
    pointerTapped_ = true;
    tapped_.set(input::kMouse0);
    pointer_ = p;
    pointerKnown_ = true;
  }
}

void DesktopInput::pointerMoved(int pointerId, math::Vec2 p) {
  if (touch_.owns(pointerId)) touch_.pointerMove(pointerId, p);
  // With no pointer held, the mouse still moves the reported position, as hovering needs; a finger
  // moves it only while it is the holder.
  if (gamePointer_ == pointerId || (!gamePointer_ && pointerId == kMousePointer)) {
    pointer_ = p;
    pointerKnown_ = true;
  }
}

void DesktopInput::pointerReleased(int pointerId, math::Vec2 p) {
  if (touch_.owns(pointerId)) touch_.pointerUp(pointerId);
  // Only the holder can end the press; lifting a second finger changes nothing here.
  if (gamePointer_ == pointerId) {
    gamePointer_.reset();
    gameClick_ = false;
    pointer_ = p;
  }
}

void DesktopInput::handleEvent(const SDL_Event& e, math::Vec2 windowSize) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (auto code = keyCodeFromSdl(e.key.keysym.sym)) {
        const int game = keyMap_ ? keyMap_(*code) : *code;
        if (game >= 0 && game < input::kMaxKeyCode) {
          keys_.set(static_cast<size_t>(game), e.type == SDL_KEYDOWN);
          // Remembers the press apart from keys_, so a key that goes down and up between two polls
          // is still seen once.
          if (e.type == SDL_KEYDOWN) tapped_.set(static_cast<size_t>(game));
        }
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const math::Vec2 p{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      if (e.button.button == SDL_BUTTON_LEFT) {
        down ? pointerPressed(kMousePointer, p) : pointerReleased(kMousePointer, p);
      } else if (auto code = mouseButtonCode(e.button.button)) {
        keys_.set(static_cast<size_t>(*code), down);
        if (down) tapped_.set(static_cast<size_t>(*code));
        if (e.button.button == SDL_BUTTON_RIGHT) lookHeld_ = down;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      pointerMoved(kMousePointer, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      if (lookHeld_) lookDelta_ += math::Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // SDL gives finger positions as fractions of the window: x 0.5 in a window 1280 wide becomes
      // pixel 640.
      const math::Vec2 p{e.tfinger.x * windowSize.x, e.tfinger.y * windowSize.y};
      const int id = fingerPointer(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) pointerPressed(id, p);
      else if (e.type == SDL_FINGERUP) pointerReleased(id, p);
      else pointerMoved(id, p);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: openController(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: closeController(e.cdevice.which); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Drops whatever is held, so no key or drag stays active while the window is in the
        // background. The focus change itself is passed on only when reportFocus_ is set.
        releaseAll();
        focusLost_ = reportFocus_;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusGained_ = reportFocus_;
      break;
    default: break;
  }
}

// The last pointer position is kept and still reported, but no longer as pressed.
void DesktopInput::releaseAll() {
  keys_.reset();
  tapped_.reset();
  pointerTapped_ = false;
  gamePointer_.reset();
  gameClick_ = false;
  lookHeld_ = false;
  lookDelta_ = {0.0f, 0.0f};
  touch_.releaseAll();
}

void DesktopInput::poll(long long, input::InputFrame& frame) {
  using input::Axis;
  // tapped_ counts for this poll only. It also carries a left click that began and ended since the
  // last poll, when gameClick_ is already false again.
  const std::bitset<input::kMaxKeyCode> down = keys_ | tapped_;
  tapped_.reset();
  for (size_t i = 0; i < down.size(); ++i)
    if (down.test(i)) frame.press(static_cast<int>(i));
  if (gameClick_) frame.press(input::kMouse0);

  auto held = [&](int a, int b) { return down.test(static_cast<size_t>(a)) || down.test(static_cast<size_t>(b)); };
  // Opposite keys cancel out: D with A gives 1 - 1 = 0.
  frame.offerAxis(Axis::Horizontal, (held(input::kD, input::kRightArrow) ? 1.0f : 0.0f) -
                                        (held(input::kA, input::kLeftArrow) ? 1.0f : 0.0f));
  frame.offerAxis(Axis::Vertical, (held(input::kW, input::kUpArrow) ? 1.0f : 0.0f) -
                                      (held(input::kS, input::kDownArrow) ? 1.0f : 0.0f));
  frame.offerAxis(Axis::MouseX, lookDelta_.x * mouseSensitivity);
  // SDL's y grows downwards, so the sign is turned to make an upward move positive; the sticks' y
  // axes below are turned for the same reason.
  frame.offerAxis(Axis::MouseY, -lookDelta_.y * mouseSensitivity);
  // Motion adds up over several events, so it is cleared here to keep it from being counted again
  // in the next poll.
  lookDelta_ = {0.0f, 0.0f};

  for (SDL_GameController* pad : controllers_) {
    frame.offerAxis(Axis::Horizontal, stick(pad, SDL_CONTROLLER_AXIS_LEFTX, gamepadDeadZone));
    frame.offerAxis(Axis::Vertical, -stick(pad, SDL_CONTROLLER_AXIS_LEFTY, gamepadDeadZone));
    frame.offerAxis(Axis::MouseX, stick(pad, SDL_CONTROLLER_AXIS_RIGHTX, gamepadDeadZone) * gamepadLookSpeed);
    frame.offerAxis(Axis::MouseY, -stick(pad, SDL_CONTROLLER_AXIS_RIGHTY, gamepadDeadZone) * gamepadLookSpeed);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      auto button = static_cast<SDL_GameControllerButton>(b);
      if (!SDL_GameControllerGetButton(pad, button)) continue;
      if (auto code = gamepadButtonCode(button)) frame.press(*code);
    }
    // Triggers run from 0 to 32767, so they act as mouse buttons from just under half travel.
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16000) frame.press(input::kMouse0);
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16000) frame.press(input::kMouse1);
  }

  // Nothing is reported until a pointer event has given a position. A tap already released still
  // counts as pressed for this one poll.
  if (pointerKnown_) frame.reportPointer(pointer_, gamePointer_.has_value() || pointerTapped_);
  pointerTapped_ = false;
  // The flags are combined with what the frame already holds, so one set there earlier is not
  // lost.
  frame.focusLost = frame.focusLost || focusLost_;
  frame.focusGained = frame.focusGained || focusGained_;
  focusLost_ = focusGained_ = false;
}

}  // namespace hw::render
