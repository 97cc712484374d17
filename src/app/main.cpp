// hornwild: the game. A window by default; --headless runs scenes without one (tests, demos,
// benchmarks); `hornwild settings ...` reads and writes the saved settings.

#include "app/game.h"
#include "app/number_options.h"
#include "app/settings_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

constexpr long long kMaxFrames = 1'000'000'000'000;  // an endless run in practice: centuries at 60 fps
constexpr long long kMaxScreenshotFrame = 1'000'000'000;
constexpr int kUsageError = 2;

int refuse(const std::string& why) {
  std::cerr << "hornwild: " << why << "\n";
  return kUsageError;
}

int runSettings(int argc, char** argv) {
  CLI::App app{"Read and write the saved settings of Hornwild", "hornwild settings"};
  std::vector<std::string> words;
  std::string dataDir;
  app.add_option("words", words, "list | get KEY | set KEY VALUE");
  app.add_option("--data-dir", dataDir, "settings folder (default: $XDG_DATA_HOME/hornwild)");
  try {
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    std::cerr << "hornwild settings: " << e.what() << " (see hornwild settings --help)\n";
    return hw::app::kSettingsUsageError;
  }
  std::optional<std::filesystem::path> dir;
  if (!dataDir.empty()) dir = dataDir;
  return hw::app::runSettingsCommand(words, dir, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "settings") return runSettings(argc, argv);

  hw::app::GameOptions o;
  CLI::App app{"Hornwild: a goat with a rope in an open city", "hornwild"};
  app.set_version_flag("--version", std::string("hornwild ") + HW_VERSION);
  app.footer("Subcommand: hornwild settings list|get KEY|set KEY VALUE [--data-dir DIR]");
  std::string scene, input, trace, dataDir, content, screenshot;
  long long frames = -1;
  float delta = -1.0f;
  int fps = -1;
  using hw::app::decimalNumber;
  using hw::app::wholeNumber;
  app.add_flag("--headless", o.headless, "run without a window");
  app.add_option("--scene", scene, "first scene (default: build index 0)");
  app.add_option("--frames", frames, "stop after N frames")->check(wholeNumber(0, kMaxFrames));
  app.add_option("--delta", delta, "fixed frame time in seconds")->check(decimalNumber(0.0001, 1.0));
  app.add_option("--fps", fps, "frame-rate cap of the window (default 60)")->check(wholeNumber(10, 1000));
  app.add_option("--input", input, "input script to play")->check(CLI::ExistingFile);
  app.add_option("--trace", trace, "write a JSON-lines trace of the run");
  app.add_option("--data-dir", dataDir, "settings folder (default: $XDG_DATA_HOME/hornwild)");
  app.add_option("--content", content, "content folder (default: found beside the executable)");
  app.add_option("--seed", o.seed, "random seed")->check(wholeNumber(0, std::numeric_limits<uint32_t>::max()));
  app.add_option("--width", o.width, "window width")->check(wholeNumber(160, 16384));
  app.add_option("--height", o.height, "window height")->check(wholeNumber(120, 16384));
  app.add_flag("--fullscreen", o.fullscreen, "start in fullscreen (F11 toggles)");
  app.add_flag("--mute", o.mute, "no sound");
  app.add_option("--screenshot", screenshot, "write a PNG of frame --at-frame and exit");
  app.add_option("--at-frame", o.screenshotFrame, "frame of the screenshot")->check(wholeNumber(1, kMaxScreenshotFrame));
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    return refuse(std::string(e.what()) + " (see hornwild --help)");
  }

  if (!scene.empty()) o.scene = scene;
  if (frames >= 0) o.frames = frames;
  if (delta > 0.0f) o.delta = delta;
  if (fps > 0) o.fps = fps;
  if (!input.empty()) o.inputScript = input;
  if (!trace.empty()) o.trace = trace;
  if (!dataDir.empty()) o.dataDir = dataDir;
  if (!screenshot.empty()) o.screenshot = screenshot;
  o.contentDir = content.empty() ? hw::app::findContentDir(argv[0]) : std::filesystem::path(content);

  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
#ifdef HW_HAVE_RENDER
  const bool windowBuild = true;
#else
  const bool windowBuild = false;
#endif
  if (o.screenshot && o.headless) return refuse("--screenshot takes a picture of the window, so it cannot go with --headless");
  if (o.screenshot && !windowBuild) return refuse("--screenshot needs a window, and this build has no window support");
  if (o.screenshot && !display)
    return refuse("--screenshot needs a window, and no display was found (set DISPLAY or run under xvfb-run)");
  if (o.fps && o.headless) return refuse("--fps paces the window; a headless run steps --delta seconds a frame");
  if (o.trace) {
    // Checked before anything runs: a trace asked for and silently missing is a lost bug report.
    std::ofstream probe(*o.trace, std::ios::app);
    if (!probe) return refuse("cannot write the trace to '" + o.trace->string() + "' (" + std::strerror(errno) + ")");
  }

  if (!o.headless && !display) {
    std::cerr << "hornwild: no display found; running the headless demo instead (use --headless to say so)\n";
    o.headless = true;
  }
  if (!o.headless && !windowBuild) {
    std::cerr << "hornwild: this build has no window support; running headless\n";
    o.headless = true;
  }

  hw::app::Game game(o);
  if (!game.init()) return 1;
  if (o.headless) return game.runHeadless();
  return hw::app::runWindow(game);
}
