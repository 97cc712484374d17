// hornwild: the game. A window by default; --headless runs scenes without one (tests, demos,
// benchmarks); `hornwild settings ...` reads and writes the saved settings.

#include "app/crash_capture.h"
#include "app/game.h"
#include "app/number_options.h"
#include "app/settings_command.h"
#include "platform/host/device_clock.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

constexpr long long kMaxFrames = 1'000'000'000'000;  // an endless run in practice: centuries at 60 fps
constexpr long long kMaxScreenshotFrame = 1'000'000'000;
constexpr double kMaxDelta = 1.0;  // seconds: a longer step is no frame of this game (and what the physics can take)
using hw::app::kMinWindowHeight;
using hw::app::kMinWindowWidth;
// Exit code for a command line the game refuses, apart from the 1 that main returns when
// Game::init fails.
constexpr int kUsageError = 2;

// Prints one line on stderr and hands back the exit code, so a check in main can end the run with
// `return refuse(...)`. It is called only before the Game exists, so there is nothing to shut
// down.
int refuse(const std::string& why) {
  std::cerr << "hornwild: " << why << "\n";
  return kUsageError;
}

// Takes the full argv of main and parses it with a parser of its own, so the options of the game
// are unknown here and --data-dir has to be declared again.
int runSettings(int argc, char** argv) {
  CLI::App app{"Read and write the saved settings of Hornwild", "hornwild settings"};
  std::vector<std::string> words;
  std::string dataDir;
  app.add_option("words", words, "list | get KEY | set KEY VALUE");
  app.add_option("--data-dir", dataDir, "settings folder (default: $XDG_DATA_HOME/hornwild)");
  try {
    // CLI11 skips the first argument as the program name. Shifting by one puts "settings" in that
    // place, so `hornwild settings get KEY` leaves words as "get" and "KEY".
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::Success& e) {
    // Success derives from ParseError in CLI11, so it has to be caught first; otherwise --help
    // would be reported as a usage error.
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
  // Tested before the main parser, which has no positional arguments and would reject the word. It
  // counts only as the first argument: `hornwild --mute settings` is a usage error.
  if (argc >= 2 && std::string(argv[1]) == "settings") return runSettings(argc, argv);

  hw::app::GameOptions o;
  CLI::App app{"Hornwild: a goat with a rope in an open city", "hornwild"};
  app.set_version_flag("--version", std::string("hornwild ") + HW_VERSION);
  app.footer("Subcommand: hornwild settings list|get KEY|set KEY VALUE [--data-dir DIR]");
  std::string scene, input, trace, dataDir, content, screenshot;
  std::string clock, settingsFile, hostFile, record, replay;
  // The -1 values mean "not given". They lie outside what the checks below admit, so 0 stays a
  // real answer for --frames, --seed and --crash-at-frame.
  long long frames = -1, seed = -1, crashAtFrame = -1;
  bool atFrameGiven = false;
  double delta = -1.0;
  int fps = -1;
  using hw::app::decimalNumber;
  using hw::app::wholeNumber;
  app.add_flag("--headless", o.headless, "run without a window");
  app.add_option("--scene", scene, "first scene (default: build index 0)");
  app.add_option("--frames", frames, "stop after N frames")->check(wholeNumber(0, kMaxFrames));
  app.add_option("--delta", delta, "fixed frame time in seconds, at most 1")->check(hw::app::positiveSeconds(kMaxDelta));
  app.add_option("--fps", fps, "frame-rate cap of the window (default 60)")->check(wholeNumber(10, 1000));
  app.add_option("--input", input, "input script to play")->check(CLI::ExistingFile);
  app.add_option("--trace", trace, "write a JSON-lines trace of the run");
  app.add_option("--data-dir", dataDir, "settings folder (default: $XDG_DATA_HOME/hornwild)");
  app.add_option("--content", content, "content folder (default: found beside the executable)");
  // Read into a long long so that the largest 32-bit seed, 4294967295, fits beside the -1 for "not
  // given"; the check makes the later cast to uint32_t lossless.
  app.add_option("--seed", seed, "random seed (default 1, or the one of a replayed recording)")->check(wholeNumber(0, std::numeric_limits<uint32_t>::max()));
  app.add_option("--width", o.width, "window width")->check(wholeNumber(kMinWindowWidth, 16384));
  app.add_option("--height", o.height, "window height")->check(wholeNumber(kMinWindowHeight, 16384));
  app.add_flag("--fullscreen", o.fullscreen, "start in fullscreen (F11 toggles)");
  app.add_flag("--mute", o.mute, "no sound");
  app.add_option("--screenshot", screenshot, "write a PNG of frame --at-frame and exit");
  // The value goes straight into the options, whose default is already 1, so the value cannot show
  // whether the option was used. The flag records that for the check against --screenshot below.
  app.add_option("--at-frame", o.screenshotFrame, "frame of the screenshot")
      ->check(wholeNumber(1, kMaxScreenshotFrame))
      ->each([&atFrameGiven](const std::string&) { atFrameGiven = true; });
  app.add_option("--record", record, "write the run's input as a recording that --headless --input replays");
  app.add_option("--replay", replay, "play a recording in the window (Space pause, . step, 1 2 3 speed)")
      ->check(CLI::ExistingFile);
  app.add_flag("--trace-frames", o.traceFrames, "frame phases and counts to the trace once a second");
  app.add_option("--crash-at-frame", crashAtFrame, "test only: crash before frame N")
      ->check(wholeNumber(0, kMaxFrames));
  app.add_option("--clock", clock, "device clock and zone for the run, e.g. 2024-03-06T10:00:00+08:00");
  app.add_option("--settings", settingsFile, "game settings (addresses, endpoints) in place of content/settings.json")
      ->check(CLI::ExistingFile);
  app.add_option("--host", hostFile, "desktop host answers in place of content/host.json")->check(CLI::ExistingFile);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    return refuse(std::string(e.what()) + " (see hornwild --help)");
  }

  // From here the plain locals become optionals, and an empty text or a value still at its
  // starting mark leaves the optional unset.
  if (!scene.empty()) o.scene = scene;
  if (seed >= 0) o.seed = static_cast<uint32_t>(seed);
  if (crashAtFrame >= 0) o.crashAtFrame = crashAtFrame;
  if (!record.empty()) o.record = record;
  if (!replay.empty()) o.replay = replay;
  if (frames >= 0) o.frames = frames;
  // The check has already refused anything below the smallest normal float, so this narrowing
  // cannot turn a positive step into 0.
  if (delta > 0.0) o.delta = static_cast<float>(delta);
  if (fps > 0) o.fps = fps;
  if (!input.empty()) o.inputScript = input;
  if (!trace.empty()) o.trace = trace;
  if (!dataDir.empty()) o.dataDir = dataDir;
  if (!screenshot.empty()) o.screenshot = screenshot;
  if (!clock.empty()) {
    std::string why;
    // Parsed here only to refuse a bad clock before the game starts; the options carry the text
    // itself, not the parsed result.
    if (!hw::host::DeviceClock::parseFixed(clock, &why)) return refuse("--clock " + why);
    o.clock = clock;
  }
  if (!settingsFile.empty()) o.settingsFile = settingsFile;
  if (!hostFile.empty()) o.hostFile = hostFile;
  // A folder given with --content is taken as it is. Only the search can come back empty, which is
  // why the message below lists the searched candidates.
  o.contentDir = content.empty() ? hw::app::findContentDir(argv[0]) : std::filesystem::path(content);
  if (o.contentDir.empty()) {
    std::string looked;
    for (const auto& dir : hw::app::contentCandidates(argv[0])) looked += "\n  " + dir.string();
    std::cerr << "hornwild: the game's content (scenes/build.json) is not in any of these folders:" << looked << "\n";
    return 2;
  }

  // A name longer than five characters that ends in ".json" skips the lookup among the known
  // scenes and is passed on as given. Any other name must match one in sceneNames exactly, or the
  // run is refused with the full list.
  if (o.scene && !(o.scene->size() > 5 && o.scene->ends_with(".json"))) {
    const std::vector<std::string> known = hw::app::sceneNames(o.contentDir);
    if (std::find(known.begin(), known.end(), *o.scene) == known.end()) {
      std::string list;
      for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
      return refuse("--scene '" + hw::app::shortened(*o.scene) + "' is not a scene of this game; the scenes are " + list);
    }
  }

  // Only the presence of either variable counts; no connection to a display is tried here.
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
#ifdef HW_HAVE_RENDER
  // A constant instead of #ifdef blocks around each use, so the checks below are compiled in both
  // kinds of build.
  const bool windowBuild = true;
#else
  const bool windowBuild = false;
#endif
  // These checks run before the fallbacks to headless further down, so o.headless still means that
  // the user asked for it. With the order reversed, `--fps 30` on a machine without a display
  // would be refused for a --headless nobody typed. A screenshot cannot fall back, so it is also
  // checked against the build and the display.
  if (o.screenshot && o.headless) return refuse("--screenshot takes a picture of the window, so it cannot go with --headless");
  if (o.screenshot && !windowBuild) return refuse("--screenshot needs a window, and this build has no window support");
  if (o.screenshot && !display)
    return refuse("--screenshot needs a window, and no display was found (set DISPLAY or run under xvfb-run)");
  if (o.fps && o.headless) return refuse("--fps paces the window; a headless run steps --delta seconds a frame");
  if (atFrameGiven && !o.screenshot) return refuse("--at-frame names the frame of --screenshot, and no --screenshot was given");
  if (o.record && o.headless)
    return refuse("--record writes what a player does in the window; a headless run's input is already a script");
  if (o.traceFrames && o.headless)
    return refuse("--trace-frames times the window's frames (input, game, render, UI); a headless run draws none");
  if (o.traceFrames && !o.trace) return refuse("--trace-frames writes to the trace; give it --trace FILE");
  if (o.replay && o.headless) return refuse("--replay plays a recording in the window; headless, give it as --input");
  // A replay is played as the input script. The else is needed: once the assignment is made
  // inputScript is set, so a separate test of it would refuse every --replay.
  if (o.replay && !o.inputScript) o.inputScript = o.replay;
  else if (o.replay) return refuse("--replay plays its own recording, so it cannot go with --input");
  if (o.record) {
    // Append mode creates a missing file but leaves the contents of an existing one alone, so the
    // probe destroys nothing if a later check refuses the run. The block closes it before the game
    // starts.
    std::ofstream probe(*o.record, std::ios::app);
    if (!probe) return refuse("cannot write the recording to '" + o.record->string() + "' (" + std::strerror(errno) + ")");
  }
  if (o.trace) {
    // Checked before anything runs: a trace asked for and silently missing is a lost bug report.
    std::ofstream probe(*o.trace, std::ios::app);
    if (!probe) return refuse("cannot write the trace to '" + o.trace->string() + "' (" + std::strerror(errno) + ")");
  }

  // Falls back instead of failing. Setting headless here also keeps the next test quiet, so a
  // build without window support on a machine without a display prints one message, not two.
  if (!o.headless && !display) {
    std::cerr << "hornwild: no display found; running the headless demo instead (use --headless to say so)\n";
    o.headless = true;
  }
  if (!o.headless && !windowBuild) {
    std::cerr << "hornwild: this build has no window support; running headless\n";
    o.headless = true;
  }

  // The game gets its own copy of the options. What init changes shows in game.options(), not in
  // o.
  hw::app::Game game(o);
  hw::app::CrashContext crash;
  // The callbacks ask the game at the moment of the crash. They can run before init has finished:
  // without a recorder the recording is empty, and without a runtime the frame is -1.
  crash.recording = [&game] { return game.crashRecording(); };
  crash.frame = [&game] { return game.currentFrame(); };
  crash.firstFrame = [&game] { return game.crashRecordingFirstFrame(); };
  crash.version = HW_VERSION;
  // Provisional, for a crash during init; it is set again once init has returned.
  crash.seed = o.seed.value_or(1);
  // Joins the arguments with single spaces, each cut after 200 bytes, so one huge argument cannot
  // swamp the capture.
  for (int i = 0; i < argc; ++i) crash.commandLine += (i ? " " : "") + hw::app::shortened(argv[i], 200);
  crash.crashAtFrame = o.crashAtFrame;
  // Installed before init so that a crash while the first scene loads is captured too.
  hw::app::installCrashCapture(&crash);
  // Declared last, so it is destroyed first: the handlers go before the context they point to and
  // the game its callbacks refer to. This holds for each return below, the failed init included.
  struct Uninstall {
    ~Uninstall() { hw::app::uninstallCrashCapture(); }
  } uninstall;
  if (!game.init()) return 1;
  // A replayed recording may bring its own seed, and the capture has to name the one the run
  // really uses.
  crash.seed = game.options().seed.value_or(1);
  // Covers both a requested headless run and the fallbacks above. Either way finish has the last
  // word on the exit code, since lost trace or recording lines make it non-zero.
  if (o.headless) return game.finish(game.runHeadless());
  return game.finish(hw::app::runWindow(game));
}
