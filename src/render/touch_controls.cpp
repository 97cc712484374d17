/*
 * Turns pointers into stick axes, look axes and key presses for the input layer. pointerDown ties
 * a pointer to one control by storing a capture, and pointerMove and pointerUp then act on that
 * capture wherever the pointer goes. Positions and radii are worked out on demand from the screen
 * size, so hit tests and drawing agree after a resize. poll reads the held state and empties the
 * drag and tap records that built up since the previous poll.
 */
#include "render/touch_controls.h"

#include "platform/input/key_codes.h"
#include "platform/ui/ui_rect.h"

#include <SDL.h>

#include <algorithm>

namespace hw::render {

namespace {
// With a reach of 100 pixels, a touch 160 pixels from the centre still takes the stick; stickValue
// then caps the result at full deflection.
constexpr float kStickGrab = 1.6f;        // a touch this many reaches from the centre takes the stick
constexpr float kLookAreaLeft = 0.45f;    // the look area is the screen right of this fraction
}  // namespace

TouchControls::TouchControls() : touchScreenPresent([] { return SDL_GetNumTouchDevices() > 0; }) {
  const math::Vec2 bottomRight{1.0f, 1.0f};
  const math::Vec2 bottomLeft{0.0f, 1.0f};
  // Captures and tapped_ refer to buttons by index into this list, and pointerDown gives a touch
  // to the first circle that contains it, so order decides any overlap.
  buttons_ = {
      {"Jump", input::kSpace, bottomRight, {-120.0f, -120.0f}, 62.0f},
      {"Hit", input::k2, bottomRight, {-275.0f, -95.0f}, 50.0f},
      {"Rope", input::kK, bottomRight, {-120.0f, -280.0f}, 50.0f},
      {"Drop", input::k1, bottomRight, {-265.0f, -235.0f}, 42.0f},
      {"Jet", input::kJ, bottomRight, {-405.0f, -95.0f}, 42.0f},
      {"Run", input::kLeftShift, bottomLeft, {110.0f, -370.0f}, 40.0f},
      {"Crouch", input::kC, bottomLeft, {260.0f, -370.0f}, 40.0f},
  };
}

float TouchControls::scale() const { return ui::uiScale(screenSize_); }

// The anchor stretches with the screen while the offset follows the UI scale. On 1280 x 720 at
// scale 1, Jump lands at (1280 - 120, 720 - 120) = (1160, 600).
math::Vec2 TouchControls::place(math::Vec2 anchor, math::Vec2 offset) const {
  return anchor * screenSize_ + offset * scale();
}

math::Vec2 TouchControls::stickCenter() const { return place(stickAnchor_, stickOffset_); }
float TouchControls::stickRadius() const { return stickReach_ * scale(); }
math::Vec2 TouchControls::buttonCenter(size_t i) const { return place(buttons_[i].anchor, buttons_[i].offset); }
float TouchControls::buttonRadius(size_t i) const { return buttons_[i].radius * scale(); }

scene::ScreenRect TouchControls::lookArea() const {
  const float left = screenSize_.x * kLookAreaLeft;
  return {left, 0.0f, screenSize_.x - left, screenSize_.y};
}

const TouchControls::Capture* TouchControls::find(int pointerId) const {
  for (const Capture& c : captures_)
    if (c.pointerId == pointerId) return &c;
  return nullptr;
}

bool TouchControls::owns(int pointerId) const { return find(pointerId) != nullptr; }

bool TouchControls::stickHeld() const {
  return std::any_of(captures_.begin(), captures_.end(), [](const Capture& c) { return c.target == Target::Stick; });
}

bool TouchControls::lookHeld() const {
  return std::any_of(captures_.begin(), captures_.end(), [](const Capture& c) { return c.target == Target::Look; });
}

bool TouchControls::buttonHeld(size_t index) const {
  return std::any_of(captures_.begin(), captures_.end(),
                     [index](const Capture& c) { return c.target == Target::Button && c.button == index; });
}

math::Vec2 TouchControls::stickValue() const {
  const float reach = stickRadius();
  if (!stickHeld() || reach <= 0.0f) return {0.0f, 0.0f};
  math::Vec2 v = stickDeflection_ / reach;
  const float len = glm::length(v);
  // The dead zone cuts without rescaling, so the reading steps from 0 straight to about 0.08 at
  // its edge.
  if (len < stickDeadZone) return {0.0f, 0.0f};
  // Shortening the vector keeps its direction: (100, 100) at reach 100 has length 1.41 and becomes
  // about (0.71, 0.71).
  if (len > 1.0f) v /= len;
  return {v.x, -v.y};  // screen y grows downwards; the stick's up is forward
}

bool TouchControls::pointerDown(int pointerId, math::Vec2 p) {
  if (pointerId != kMousePointerId) touched_ = true;  // the first touch shows the controls and uses them
  if (!enabled()) return false;
  // A repeated press keeps the existing capture, so one pointer never holds two controls.
  if (owns(pointerId)) return true;
  // Buttons first: they sit inside the look area.
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (glm::length(p - buttonCenter(i)) <= buttonRadius(i)) {
      captures_.push_back({pointerId, Target::Button, i, p});
      // pointerUp leaves this entry in place, which is how a press released before the next poll
      // still reaches the frame.
      tapped_.push_back(i);
      return true;
    }
  }
  // There is a single deflection, so only one pointer may hold the stick; a second touch there
  // falls through to the look area test.
  if (stickShown_ && !stickHeld() && glm::length(p - stickCenter()) <= stickRadius() * kStickGrab) {
    captures_.push_back({pointerId, Target::Stick, 0, p});
    // Set at once, so an off-centre touch steers before the pointer first moves.
    stickDeflection_ = p - stickCenter();
    return true;
  }
  if (ui::contains(lookArea(), p)) {
    captures_.push_back({pointerId, Target::Look, 0, p});
    return true;
  }
  return false;
}

void TouchControls::pointerMove(int pointerId, math::Vec2 p) {
  for (Capture& c : captures_) {
    if (c.pointerId != pointerId) continue;
    if (c.target == Target::Stick) stickDeflection_ = p - stickCenter();
    // Only the step since the last position is added: moves from x 600 to 610 to 625 add 10 and
    // 15, which makes 25.
    if (c.target == Target::Look) lookDrag_ += p - c.last;
    c.last = p;
  }
}

void TouchControls::pointerUp(int pointerId) {
  // This has to run before the erase below, since the capture is what tells that the pointer held
  // the stick.
  for (const Capture& c : captures_)
    if (c.pointerId == pointerId && c.target == Target::Stick) stickDeflection_ = {0.0f, 0.0f};
  std::erase_if(captures_, [pointerId](const Capture& c) { return c.pointerId == pointerId; });
}

void TouchControls::releaseAll() {
  captures_.clear();
  tapped_.clear();
  stickDeflection_ = {0.0f, 0.0f};
  lookDrag_ = {0.0f, 0.0f};
}

void TouchControls::setStickShown(bool shown) {
  if (!shown) {
    // The finger that held the stick owns nothing afterwards, so its further moves are ignored
    // until it is pressed again.
    std::erase_if(captures_, [](const Capture& c) { return c.target == Target::Stick; });
    stickDeflection_ = {0.0f, 0.0f};
  }
  stickShown_ = shown;
}

void TouchControls::setEnabled(bool enabled) {
  if (!deviceAsked_) {
    deviceAsked_ = true;
    // The first test guards against an empty std::function, which would throw when called.
    if (touchScreenPresent && touchScreenPresent()) touched_ = true;
  }
  wanted_ = enabled;
  // The parameter hides the method of the same name, hence this->.
  if (!this->enabled()) releaseAll();
}

void TouchControls::setShownBeforeTouch(bool shown) {
  shownBeforeTouch_ = shown;
  if (!enabled()) releaseAll();
}

void TouchControls::poll(long long, input::InputFrame& frame) {
  const math::Vec2 stick = stickValue();
  frame.offerAxis(input::Axis::Horizontal, stick.x);
  frame.offerAxis(input::Axis::Vertical, stick.y);
  // Drags are measured in reference pixels so a big screen does not turn faster.
  const float s = scale();
  // At scale 1.5 a drag of 30 screen pixels is 20 reference pixels, which gives 2 axis units at
  // the default sensitivity.
  const math::Vec2 drag = s > 0.0f ? lookDrag_ / s : math::Vec2(0.0f);
  frame.offerAxis(input::Axis::MouseX, drag.x * lookSensitivity);
  frame.offerAxis(input::Axis::MouseY, -drag.y * lookSensitivity);
  lookDrag_ = {0.0f, 0.0f};
  for (const Capture& c : captures_)
    if (c.target == Target::Button) frame.press(buttons_[c.button].keyCode);
  for (size_t i : tapped_) frame.press(buttons_[i].keyCode);
  tapped_.clear();
}

}  // namespace hw::render
