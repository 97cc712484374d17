#pragma once

#include <filesystem>
#include <vector>
#include <optional>
#include <string>

namespace hw::app {

/// The smallest window whose smallest text (12 px at 1280x720) still draws 7.5 px tall.
inline constexpr int kMinWindowWidth = 800;
inline constexpr int kMinWindowHeight = 480;

/// What the command line asks of a run of the game.
struct GameOptions {
  bool headless = false;
  std::optional<std::string> scene;           // first scene; the build index 0 scene when absent
  std::optional<long long> frames;            // stop after this many frames
  std::optional<float> delta;                 // fixed frame time in seconds
  std::optional<int> fps;                     // the window's frame-rate cap; its default when absent
  std::optional<std::filesystem::path> inputScript;
  std::optional<std::filesystem::path> trace;
  std::optional<std::filesystem::path> dataDir;
  std::filesystem::path contentDir;
  std::optional<uint32_t> seed;               // 1 unless a recording being replayed gives one
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool mute = false;
  std::optional<std::filesystem::path> screenshot;
  long long screenshotFrame = 1;
  std::optional<std::string> clock;                   // fixed device clock and zone, ISO 8601 (--clock)
  std::optional<std::filesystem::path> settingsFile;  // in place of content/settings.json (--settings)
  std::optional<std::filesystem::path> hostFile;      // in place of content/host.json (--host)
  std::optional<std::filesystem::path> record;        // write the run's input as a recording (--record)
  std::optional<std::filesystem::path> replay;        // play a recording in the window (--replay)
  std::optional<long long> crashAtFrame;              // test-only: a fatal signal before this frame
  bool traceFrames = false;                           // frame phases and counts to the trace once a second
  bool crashCapture = true;                           // write a capture folder when the game crashes
};

/// Where the game's content may be, in the order tried: content/ in the executable's folder or
/// one above it (a build tree), share/hornwild/content above it (an install), the source tree's.
std::vector<std::filesystem::path> contentCandidates(const char* argv0);
/// The first candidate that holds scenes/build.json; empty when none does.
std::filesystem::path findContentDir(const char* argv0);
/// The names --scene takes: the scene files of content/scenes, sorted.
std::vector<std::string> sceneNames(const std::filesystem::path& contentDir);

}  // namespace hw::app
