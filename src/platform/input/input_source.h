#pragma once

#include "platform/input/input_frame.h"

namespace hw::input {

/// Something that produces input: keyboard and mouse, a gamepad, on-screen sticks,
/// an input script. Polled once per frame by the input layer, on the main thread.
class InputSource {
 public:
  virtual ~InputSource() = default;

  /// Adds this source's state for `frameNumber` (0 = first frame of the run) to `frame`.
  /// Sources only add: press keys, offer axis values, report the pointer, add clicks.
  virtual void poll(long long frameNumber, InputFrame& frame) = 0;
};

}  // namespace hw::input
