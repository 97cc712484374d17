#pragma once
// Writes the input a run really got as an input script (docs/input-script.md) that a headless
// run replays frame for frame: the merged input of every frame (keys, axes, pointer, clicks,
// focus), the frame lengths and the screen size, under a header with the seed, the clock and
// the first scene. It also keeps the last minute of input since the latest scene load in
// memory, which the crash capture writes out as a recording of its own.

#include "platform/input/input_frame.h"
#include "platform/input/input_script.h"

#include <deque>
#include <fstream>
#include <string>
#include <utility>

namespace hw::input {

class InputRecorder {
 public:
  static constexpr double kRecentSeconds = 60.0;  // of frame time kept for a crash capture

  /// The header of every recording this recorder writes.
  void setHeader(InputScript::RunSettings settings, std::string version);
  /// Streams the whole run to `path` from the next frame on. False, with the reason, when it
  /// cannot be written.
  bool openStream(const std::string& path, std::string& error);
  /// Writes the `end` line and closes the stream; false when some write failed.
  bool closeStream();
  bool streaming() const { return stream_.is_open(); }

  /// The screen size in pixels from the next recorded frame on.
  void setScreen(int width, int height) { screen_ = {width, height}; }
  /// A scene was loaded before run frame `nextFrame`: the in-memory recording starts again there.
  void sceneLoaded(const std::string& scene, long long nextFrame);

  /// One frame's merged input and its length in seconds (the input layer calls this).
  void record(long long frame, float delta, const InputFrame& input);

  /// The in-memory recording: the input since the latest scene load, at most kRecentSeconds,
  /// its frames counted from its first one.
  std::string recentRecording() const;
  /// Run frame of the in-memory recording's first frame, and of the last frame recorded.
  long long recentFirstFrame() const { return recent_.empty() ? nextFrame_ : recent_.front().frame; }
  long long lastFrame() const { return lastFrame_; }

 private:
  struct Frame {
    long long frame = 0;
    float delta = 0.0f;
    std::pair<int, int> screen{0, 0};
    InputFrame input;
  };
  /// What a reader of the lines has seen so far, so each frame writes only what changed.
  struct Written {
    InputFrame input;
    float delta = -1.0f;
    std::pair<int, int> screen{0, 0};
  };
  static void writeFrame(std::string& out, long long frameLabel, const Frame& f, Written& seen);
  std::string header(const std::string& scene, const std::string& note) const;

  InputScript::RunSettings settings_;
  std::string version_;
  std::pair<int, int> screen_{0, 0};
  std::ofstream stream_;
  Written streamSeen_;
  long long streamFrames_ = 0;
  std::string scene_;  // of the latest load
  bool cut_ = false;   // the in-memory recording lost frames from its start (over a minute long)
  std::deque<Frame> recent_;
  double recentSeconds_ = 0.0;
  long long nextFrame_ = 0;
  long long lastFrame_ = -1;
};

}  // namespace hw::input
