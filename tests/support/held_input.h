#pragma once
// The input a test holds: keys stay down and axes stay where the test sets them until it lets
// go, every frame, fed to the runtime's input layer for as long as this lives.

#include "platform/input/axis.h"
#include "platform/input/input.h"
#include "platform/input/input_source.h"

#include <array>
#include <set>

namespace hw::testing {

class HeldInput : public input::InputSource {
 public:
  explicit HeldInput(input::Input& layer) : layer_(layer) { layer_.addSource(this); }
  ~HeldInput() override { layer_.removeSource(this); }
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

  void poll(long long, input::InputFrame& frame) override {
    for (int k : keys_) frame.press(k);
    for (int i = 0; i < input::kAxisCount; ++i)
      frame.offerAxis(static_cast<input::Axis>(i), axes_[static_cast<size_t>(i)]);
  }

  void hold(int key) { keys_.insert(key); }
  void release(int key) { keys_.erase(key); }
  void releaseAll() { keys_.clear(); }
  /// The raw value of `a` from the next frame on; the input layer smooths the movement axes.
  void axis(input::Axis a, float value) { axes_[static_cast<size_t>(a)] = value; }
  void centreAxes() { axes_.fill(0.0f); }

 private:
  input::Input& layer_;
  std::set<int> keys_;
  std::array<float, input::kAxisCount> axes_{};
};

}  // namespace hw::testing
