/*
 * Merges the reports of several sources into one frame, whatever order they arrive in for keys and
 * held state.
 */
#include "platform/input/input_frame.h"

#include <cmath>

namespace hw::input {

void InputFrame::clear() {
  held.reset();
  axes.fill(0.0f);
  pointerHeld = false;
  pointerReported = false;
  clicks.clear();
  focusLost = false;
  focusGained = false;
}

void InputFrame::press(int code) {
  if (code >= 0 && code < kMaxKeyCode) held.set(static_cast<size_t>(code));
}

void InputFrame::offerAxis(Axis axis, float value) {
  if (!std::isfinite(value)) return;
  float& slot = axes[static_cast<int>(axis)];
  // On equal magnitudes the first value stays: 1 then -1 leaves 1.
  if (std::fabs(value) > std::fabs(slot)) slot = value;
}

void InputFrame::reportPointer(math::Vec2 position, bool isHeld) {
  // Among held reports the latest position wins.
  if (isHeld || !pointerHeld) pointer = position;
  pointerHeld = pointerHeld || isHeld;
  pointerReported = true;
}

}  // namespace hw::input
