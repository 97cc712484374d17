#pragma once
// An input script: timed input for tests, demos and benchmarks, one command per line.
// The format is described in docs/input-script.md.

#include "platform/input/axis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hw::input {

struct InputScriptResult;

class InputScript {
 public:
  enum class Command {
    Down,     // key held from this frame until an `up`
    Up,       // key released from this frame
    Tap,      // key held on this frame only
    SetAxis,  // raw axis value from this frame until changed
    Click,    // UI button clicked on this frame only
    Pointer,  // pointer moved, optionally pressed or let go
    Focus,    // the window lost (value 0) or regained (value 1) the keyboard focus
  };
  enum class PointerChange { Keep, Press, Release };

  struct Event {
    long long frame = 0;  // frames from the first frame of the run (0)
    Command command = Command::Down;
    int key = 0;
    Axis axis = Axis::Horizontal;
    float value = 0.0f;  // axis value
    float x = 0.0f;      // pointer, screen pixels
    float y = 0.0f;
    PointerChange pointerChange = PointerChange::Keep;
    std::string target;  // clicked object name
    int line = 0;        // source line, for messages
  };

  /// What a recording fixes about its run besides the input (its header lines).
  struct RunSettings {
    std::optional<uint32_t> seed;
    std::optional<std::string> clock;  // --clock form, ISO 8601 with zone
    std::optional<std::string> scene;  // the scene the recording started on
  };

  using Result = InputScriptResult;

  /// Never throws: a bad line or an unreadable file comes back as Result::error.
  static Result parse(std::string_view text, std::string_view fileName);
  static Result load(const std::string& path);

  /// Events ordered by frame; events of one frame keep the order of their lines.
  const std::vector<Event>& events() const { return events_; }
  const std::string& fileName() const { return fileName_; }
  /// Frame of the last event, -1 for an empty script.
  long long lastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

  const RunSettings& settings() const { return settings_; }
  /// The frame length the script gives for `frame` (its last `delta` at or before it), if any.
  std::optional<float> deltaAt(long long frame) const;
  /// The longest frame the script gives, 0 when it gives none.
  float longestDelta() const;
  /// The screen size in pixels the script gives for `frame` (its last `screen`), if any.
  std::optional<std::pair<int, int>> screenAt(long long frame) const;
  /// The frame of an `end` line: the run it was recorded from had this many frames.
  std::optional<long long> endFrame() const { return end_; }

 private:
  std::vector<Event> events_;
  std::vector<std::pair<long long, float>> deltas_;                   // by frame
  std::vector<std::pair<long long, std::pair<int, int>>> screens_;    // by frame
  std::optional<long long> end_;
  RunSettings settings_;
  std::string fileName_;
};

/// Outcome of parse / load: a script, or an error "FILE:LINE: what is wrong".
struct InputScriptResult {
  std::optional<InputScript> script;
  std::string error;
  explicit operator bool() const { return script.has_value(); }
};

}  // namespace hw::input
