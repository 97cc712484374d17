#pragma once
// The input layer the game queries: held / pressed / released keys, smoothed movement
// axes, raw look axes, the pointer and UI clicks, all fixed for the frame at beginFrame.

#include "platform/input/axis.h"
#include "platform/input/input_frame.h"
#include "platform/input/input_source.h"

#include <array>
#include <bitset>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hw::input {

class InputRecorder;

class Input {
 public:
  static constexpr float kSmoothingRate = 10.0f;  // axis units per second of unscaled time

  /// Sources are not owned; remove one before destroying it. Adding twice is a no-op.
  void addSource(InputSource* source);
  void removeSource(InputSource* source);

  /// Polls every source for this frame and derives edges and smoothed axes.
  /// `unscaledDelta` is real seconds since the last frame (smoothing ignores time scale,
  /// so a paused game's menus still feel the same).
  void beginFrame(long long frameNumber, float unscaledDelta);

  bool key(int code) const { return inRange(code) && frame_.held.test(static_cast<size_t>(code)); }
  bool keyDown(int code) const { return inRange(code) && pressed_.test(static_cast<size_t>(code)); }
  bool keyUp(int code) const { return inRange(code) && released_.test(static_cast<size_t>(code)); }

  /// Smoothed "Horizontal" / "Vertical", raw "Mouse X" / "Mouse Y". Any other name reads 0
  /// and is warned about once.
  float axis(std::string_view name) const;
  float axisRaw(std::string_view name) const;
  float axis(Axis a) const { return isSmoothed(a) ? smoothed_[static_cast<int>(a)] : axisRaw(a); }
  float axisRaw(Axis a) const { return frame_.axes[static_cast<int>(a)]; }

  /// Last reported pointer position (kept while no source reports one), screen pixels.
  math::Vec2 pointerPosition() const { return pointer_; }
  bool pointerHeld() const { return frame_.pointerHeld; }
  bool pointerDown() const { return frame_.pointerHeld && !lastPointerHeld_; }
  bool pointerUp() const { return !frame_.pointerHeld && lastPointerHeld_; }

  /// UI buttons clicked this frame, by object name (path), in the order sources gave them.
  const std::vector<std::string>& clicks() const { return frame_.clicks; }

  /// The window lost / regained the keyboard focus this frame (a window, or a recording of one).
  bool focusLost() const { return frame_.focusLost; }
  bool focusGained() const { return frame_.focusGained; }

  long long frameNumber() const { return frameNumber_; }

  /// Sees every frame's merged input as the game reads it (a recording, the crash capture);
  /// not owned, nullptr to stop.
  void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }

 private:
  static bool inRange(int code) { return code >= 0 && code < kMaxKeyCode; }
  void warnUnknownAxis(std::string_view name) const;

  std::vector<InputSource*> sources_;
  InputRecorder* recorder_ = nullptr;
  InputFrame frame_;
  std::bitset<kMaxKeyCode> pressed_;
  std::bitset<kMaxKeyCode> released_;
  std::array<float, kAxisCount> smoothed_{};
  math::Vec2 pointer_{0.0f, 0.0f};
  bool lastPointerHeld_ = false;
  long long frameNumber_ = -1;
  mutable std::set<std::string, std::less<>> warnedAxes_;
};

}  // namespace hw::input
