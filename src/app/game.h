#pragma once
// One run of the game: the settings store, the scene runtime with its services, the first
// scene, an optional input script and trace. Window or headless, the frames run the same.

#include "app/game_options.h"
#include "platform/input/input_recorder.h"
#include "platform/input/scripted_source.h"
#include "platform/log/frame_marks.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"

#include <memory>

namespace hw::app {

class Game {
 public:
  explicit Game(GameOptions options);
  ~Game();

  /// Opens the store, builds the runtime and loads the first scene. False (with a message
  /// on stderr) when the run cannot start.
  bool init();
  /// Runs frames without a window until --frames, the end of a replayed recording or a quit
  /// request, then the quit path.
  int runHeadless();
  /// What the app does between frames, window or headless: Escape and focus loss from the
  /// input layer, the test-only crash.
  void afterFrame();
  /// The frame length and screen size a replayed recording gives for the next frame.
  std::optional<float> scriptedDelta() const;
  std::optional<std::pair<int, int>> scriptedScreen() const;
  /// Frames a replayed recording asks for (its `end`), when --frames does not say.
  std::optional<long long> scriptedFrames() const;
  /// What the crash capture writes: the in-memory recording, the frame in progress and the
  /// run frame the recording starts on.
  std::string crashRecording() const { return recorder_ ? recorder_->recentRecording() : std::string(); }
  long long currentFrame() const { return runtime_ ? runtime_->clock().frameCount : -1; }
  long long crashRecordingFirstFrame() const { return recorder_ ? recorder_->recentFirstFrame() : 0; }
  /// The exit code of a run that ended with `code`: non-zero too when the trace or the
  /// recording lost lines (a full disk), which it says once.
  int finish(int code);
  /// When the phases of the latest frame ended (probes among the runtime's services).
  const log::FrameMarks& frameMarks() const { return marks_; }
  /// The recording of --record (to the file) and of the crash capture (in memory).
  input::InputRecorder& recorder() { return *recorder_; }
  /// The quit path: quit hooks, destroy, store written. Safe to call twice.
  void shutdown();

  scene::SceneRuntime& runtime() { return *runtime_; }
  store::SettingsStore& store() { return *store_; }
  const GameOptions& options() const { return options_; }

 private:
  GameOptions options_;
  std::unique_ptr<store::SettingsStore> store_;
  std::unique_ptr<scene::SceneRuntime> runtime_;
  std::unique_ptr<input::ScriptedSource> script_;
  std::unique_ptr<input::InputRecorder> recorder_;
  log::FrameMarks marks_;
  bool recordingFailed_ = false;
  bool traceFailed_ = false;
};

}  // namespace hw::app

namespace hw::app {
/// Runs the game in a window (the render library); returns the exit code.
int runWindow(Game& game);
}  // namespace hw::app
