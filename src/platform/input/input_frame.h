#pragma once
// What the input sources report for one frame. The input layer clears it, lets every
// source add to it, then derives edges and smoothed axes from it.

#include "platform/input/axis.h"
#include "platform/input/key_codes.h"
#include "platform/math/math.h"

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace hw::input {

struct InputFrame {
  std::bitset<kMaxKeyCode> held;                 // keys held this frame, OR-ed across sources
  std::array<float, kAxisCount> axes{};          // raw axis values, indexed by Axis
  math::Vec2 pointer{0.0f, 0.0f};                // pointer position, screen pixels, origin top left
  bool pointerHeld = false;                      // some source holds the pointer down
  bool pointerReported = false;                  // some source gave a position this frame
  std::vector<std::string> clicks;               // UI buttons clicked this frame, by object name (path)
  bool focusLost = false;                        // the window lost the keyboard focus this frame
  bool focusGained = false;                      // ... or got it back

  /// Back to nothing reported, keeping the click list's storage.
  void clear();

  /// Marks a key held. Codes out of range are ignored.
  void press(int code);

  /// Offers a raw axis value; of all the sources the value of largest magnitude wins,
  /// so an idle stick does not cancel a pushed one.
  void offerAxis(Axis axis, float value);

  /// Reports the pointer. A held pointer's position wins over one merely hovering.
  void reportPointer(math::Vec2 position, bool isHeld);

  void click(std::string_view objectName) { clicks.emplace_back(objectName); }

  float axis(Axis a) const { return axes[static_cast<int>(a)]; }
};

}  // namespace hw::input
