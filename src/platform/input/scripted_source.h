#pragma once
// Plays an input script back as an input source.

#include "platform/input/input_script.h"
#include "platform/input/input_source.h"

#include <array>
#include <bitset>
#include <string>
#include <vector>

namespace hw::input {

class ScriptedSource final : public InputSource {
 public:
  /// Script frame 0 plays on run frame `firstFrame`, so a script can start mid-run.
  explicit ScriptedSource(InputScript script, long long firstFrame = 0);

  /// Applies every event at or before this frame. Held keys, axis values and the pointer
  /// persist until changed; taps and clicks are reported on their frame only (if frames
  /// are skipped they are reported once, on the first frame polled after theirs).
  /// Polling an earlier frame than the last one starts the script over.
  void poll(long long frameNumber, InputFrame& frame) override;

  /// True once every event has been applied.
  bool finished() const { return next_ >= script_.events().size(); }
  const InputScript& script() const { return script_; }

 private:
  void restart();

  InputScript script_;
  long long firstFrame_;
  size_t next_ = 0;  // first event not applied yet
  long long lastFrame_ = -1;
  bool started_ = false;

  std::bitset<kMaxKeyCode> held_;
  std::array<float, kAxisCount> axes_{};
  math::Vec2 pointer_{0.0f, 0.0f};
  bool pointerHeld_ = false;
  bool pointerKnown_ = false;  // no pointer is reported before the script places it

  // One-frame events of the frame last polled.
  std::bitset<kMaxKeyCode> taps_;
  std::vector<std::string> clicks_;
  bool focusLost_ = false;
  bool focusGained_ = false;
};

}  // namespace hw::input
