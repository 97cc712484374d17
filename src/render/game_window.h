#pragma once
// The game's window: SDL2 + OpenGL 3.3 core, Dear ImGui for the UI, the SDL audio device,
// keyboard / mouse / touch / gamepad input and the on-screen controls. Runs the runtime's
// frames until the window is closed, Escape is pressed or the game asks to quit.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace hw::scene {
class SceneRuntime;
}
namespace hw::input {
class InputRecorder;
}
namespace hw::log {
struct FrameMarks;
}

namespace hw::render {

struct WindowOptions {
  int width = 1280;                 // pixels
  int height = 720;                 // pixels
  int minWidth = 800;               // pixels: a player cannot resize it smaller, where text stops being readable
  int minHeight = 480;
  bool fullscreen = false;          // F11 toggles
  bool mute = false;                // no device opened; the mixer keeps time silently
  float masterVolume = 1.0f;        // 0 ... 1
  std::optional<float> delta;       // fixed frame time, seconds; real time when absent
  int fps = 60;                     // frame-rate cap: the game's per-frame rules are tuned for 60
  std::optional<long long> frames;  // stop after this many frames
  std::optional<std::filesystem::path> screenshot;  // PNG of frame `screenshotFrame`, then stop
  long long screenshotFrame = 1;    // 1 = the first frame
  /// Runs after every frame of the game (the app's keys: Escape, focus loss).
  std::function<void()> afterFrame;
  /// Told the window's size before every frame (a recording keeps it); not owned.
  input::InputRecorder* recorder = nullptr;
  /// Replaying a recording: the game's input is the recording's alone; Space pauses, "." or
  /// the right arrow steps one frame, 1 / 2 / 3 play at half, normal and four times speed.
  bool replay = false;
  std::function<std::optional<float>()> replayDelta;  // the recording's length of the next frame
  std::optional<long long> replayFrames;              // the recording's end
  bool traceFrames = false;                           // phases and counts to the trace once a second
  /// Where the runtime's phases ended in the latest frame; without it the runtime's frame is
  /// one figure ("behaviours"). Not owned.
  const log::FrameMarks* marks = nullptr;
};

struct WindowRun {
  bool opened = false;  // false: no window could be made (logged); nothing ran
  int exitCode = 0;     // 1 when a screenshot was asked for and not written
};

/// The window over a runtime: open() sets it up, frame() runs one paced frame, close() tears
/// it down and reports. None of them runs the game's quit path: the caller shuts the game
/// down afterwards, so Escape and closing the window both end in the same place.
class GameWindow {
 public:
  GameWindow(scene::SceneRuntime& runtime, WindowOptions options);
  ~GameWindow();  // closes when still open
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  /// Window, GL context, renderer, UI, audio and input sources. False (logged) when no window
  /// could be made; nothing is left attached to the runtime then.
  bool open();
  /// Events, one frame of the game, the screenshot when due, the swap. False once the run
  /// should end (Escape, the window closed, a quit request, --frames or the screenshot done).
  bool frame();
  /// Detaches from the runtime, logs the window stats and releases everything. Safe to call twice.
  WindowRun close();

 private:
  struct Parts;
  scene::SceneRuntime& runtime_;
  WindowOptions options_;
  std::unique_ptr<Parts> parts_;
  std::function<void()> replayLabel;  // the replay's frame number, drawn over the game
  WindowRun run_;
};

/// open(), frame() until it says stop, close().
WindowRun runGameWindow(scene::SceneRuntime& runtime, const WindowOptions& options);

}  // namespace hw::render
