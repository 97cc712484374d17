#pragma once
// The game's window: SDL2 + OpenGL 3.3 core, Dear ImGui for the UI, the SDL audio device,
// keyboard / mouse / touch / gamepad input and the on-screen controls. Runs the runtime's
// frames until the window is closed, Escape is pressed or the game asks to quit.

#include <filesystem>
#include <optional>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::render {

struct WindowOptions {
  int width = 1280;                 // pixels
  int height = 720;                 // pixels
  bool fullscreen = false;          // F11 toggles
  bool mute = false;                // no device opened; the mixer keeps time silently
  float masterVolume = 1.0f;        // 0 ... 1
  std::optional<float> delta;       // fixed frame time, seconds; real time when absent
  std::optional<long long> frames;  // stop after this many frames
  std::optional<std::filesystem::path> screenshot;  // PNG of frame `screenshotFrame`, then stop
  long long screenshotFrame = 1;    // 1 = the first frame
};

struct WindowRun {
  bool opened = false;  // false: no window could be made (logged); nothing ran
  int exitCode = 0;     // 1 when a screenshot was asked for and not written
};

/// Runs frames in a window. It does not run the quit path: the caller shuts the game down
/// after it returns (so Escape and closing the window both end in the same place).
WindowRun runGameWindow(scene::SceneRuntime& runtime, const WindowOptions& options);

}  // namespace hw::render
