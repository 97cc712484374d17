/*
 * Runs the game from its options to its exit code. init merges the options with an input script,
 * builds the runtime and its services, attaches the recorder and loads the first scene. Frames
 * then run, each followed by afterFrame, and shutdown closes the recording, the store and the
 * trace in a fixed order. The runtime pointer doubles as the sign that a run is alive, so shutdown
 * may be called repeatedly. Failures in closing are kept in flags that finish turns into an exit
 * code.
 */
#include "app/game.h"

#include "platform/host/device_clock.h"
#include "platform/host/game_settings.h"
#include "platform/host/host_bridge.h"
#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/store/data_dir.h"
#include "platform/ui/ui_service.h"
#include "app/escape_keys.h"
#include "app/frame_probe.h"
#include "app/number_options.h"
#include "game/game_classes.h"

#include <date/date.h>

#include <algorithm>
#include <csignal>
#include <iostream>

namespace hw::app {

namespace {

/// Tells the recorder where a scene starts, so the crash capture's recording starts there.
class RecorderSceneWatch final : public scene::Service {
 public:
  explicit RecorderSceneWatch(input::InputRecorder& recorder) : recorder_(recorder) {}
  void sceneLoaded(scene::SceneRuntime& runtime) override {
    // The scene counts from the frame after the last recorded one, as no input has been recorded
    // for it yet.
    recorder_.sceneLoaded(runtime.sceneName(), recorder_.lastFrame() + 1);
  }

 private:
  input::InputRecorder& recorder_;
};

/// Now on the system's clock and in its zone, in the --clock form, to the second.
std::string clockNow() {
  const host::DeviceClock device;
  const host::DeviceClock::Instant now = device.now();
  const auto offset = std::chrono::duration_cast<std::chrono::minutes>(device.offsetAt(now));
  const auto local = date::floor<std::chrono::seconds>(device.toLocal(now));
  // The sign is taken off before the split into hours and minutes: an offset of -330 minutes gives
  // 330, then 5 and 30, and is written "-05:30".
  const long long minutes = offset.count() < 0 ? -offset.count() : offset.count();
  auto twoDigits = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return date::format("%Y-%m-%dT%H:%M:%S", local) + (offset.count() < 0 ? "-" : "+") + twoDigits(minutes / 60) + ":" +
         twoDigits(minutes % 60);
}

}  // namespace

std::vector<std::filesystem::path> contentCandidates(const char* argv0) {
  std::error_code ec;
  // The running file itself, so a run found on PATH looks beside the real executable.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) exe = std::filesystem::weakly_canonical(std::filesystem::path(argv0), ec);
  std::vector<std::filesystem::path> out;
  // Walks from the executable's folder up to the root. For /opt/game/bin/hornwild it tries
  // /opt/game/bin, /opt/game, /opt and /, with two places in each. The root is its own parent,
  // which ends the loop.
  for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    out.push_back(dir / "content");
    out.push_back(dir / "share" / "hornwild" / "content");
    if (dir == dir.parent_path()) break;
  }
  // Comes last, so content found near the executable wins over the source tree's.
  out.emplace_back(HW_SOURCE_CONTENT_DIR);
  return out;
}

// A folder counts only if it holds scenes/build.json. The result is empty when no candidate does,
// and a folder that cannot be read is passed over.
std::filesystem::path findContentDir(const char* argv0) {
  std::error_code ec;
  for (const auto& dir : contentCandidates(argv0))
    if (std::filesystem::exists(dir / "scenes" / "build.json", ec)) return dir;
  return {};
}

std::vector<std::string> sceneNames(const std::filesystem::path& contentDir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception. The build
  // file lists scenes and is not one itself.
  for (const auto& e : std::filesystem::directory_iterator(contentDir / "scenes", ec))
    if (e.path().extension() == ".json" && e.path().stem() != "build") names.push_back(e.path().stem().string());
  // Directory order is unspecified; sorting keeps the list the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

Game::Game(GameOptions options) : options_(std::move(options)) {}

Game::~Game() { shutdown(); }

// Each failure prints its reason and returns false. What was set up by then is released by
// shutdown, at the latest from the destructor.
bool Game::init() {
  // A recording says how its run was set up; what the command line gives wins.
  std::optional<input::InputScript> script;
  if (options_.inputScript) {
    auto parsed = input::InputScript::load(options_.inputScript->string());
    if (!parsed.script) {
      std::cerr << "hornwild: " << parsed.error << "\n";
      return false;
    }
    script = std::move(parsed.script);
    const input::InputScript::RunSettings& given = script->settings();
    if (!options_.seed) options_.seed = given.seed;
    if (!options_.clock) options_.clock = given.clock;
    if (!options_.scene && given.scene) {
      const std::vector<std::string> known = sceneNames(options_.contentDir);
      // Checked before the runtime exists, so a recording for another set of scenes fails early
      // with the list of valid names. A scene given on the command line does not go through this
      // test.
      if (std::find(known.begin(), known.end(), *given.scene) == known.end()) {
        std::string list;
        for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
        std::cerr << "hornwild: " << options_.inputScript->string() << ": the recording starts on the scene '"
                  << shortened(*given.scene) << "', which this game does not have; the scenes are " << list << "\n";
        return false;
      }
      options_.scene = given.scene;
    }
  }
  if (options_.record && !options_.clock) options_.clock = clockNow();  // a replay sees the same calendar

  scene::SceneRuntime::Options ro;
  ro.contentDir = options_.contentDir;
  ro.seed = options_.seed.value_or(1);
  runtime_ = std::make_unique<scene::SceneRuntime>(std::move(ro));
  runtime_->emplaceService<FrameProbeFirst>(marks_);  // before the engine's services, so its hooks come first
  log::info("content: {}", options_.contentDir.string());
  // The trace opens first so that what opening the store reports is in it.
  if (options_.trace) runtime_->trace().open(options_.trace->string());
  {
    log::TraceScope scope(runtime_->trace());
    store_ = store::SettingsStore::open(store::resolveDataDir(options_.dataDir));
  }
  runtime_->setStore(*store_);
  store_->setTrace(&runtime_->trace());
  {
    // Installed before the defaults, which then keep these.
    log::TraceScope scope(runtime_->trace());
    if (options_.clock) {
      std::string why;
      const auto fixed = host::DeviceClock::parseFixed(*options_.clock, &why);
      if (!fixed) {
        std::cerr << "hornwild: --clock " << why << "\n";
        return false;
      }
      // Stands in for the system clock for the whole run, so a recording and its replay can share
      // one calendar.
      runtime_->emplaceService<host::DeviceClock>(*fixed);
    }
    if (options_.settingsFile) runtime_->emplaceService<host::GameSettings>(*options_.settingsFile);
    if (options_.hostFile) runtime_->emplaceService<host::HostBridge>(*options_.hostFile);
  }
  game::prepareRuntime(*runtime_);
  // Installed after the engine's services, so that its hooks come after theirs; together with the
  // first probe it brackets their work.
  runtime_->emplaceService<FrameProbeLast>(marks_);
  runtime_->timeClassHooks("AnimationController", &marks_.animationMs);

  if (script) {
    // The script is moved from here, so later code reads it through script_. The input layer gets
    // a plain pointer, which shutdown takes back.
    script_ = std::make_unique<input::ScriptedSource>(std::move(*script));
    runtime_->input().addSource(script_.get());
  }

  std::string first;
  if (options_.scene) {
    first = *options_.scene;
  } else {
    const auto& scenes = runtime_->buildScenes();
    if (scenes.empty()) {
      std::cerr << "hornwild: no scenes listed in " << (options_.contentDir / "scenes" / "build.json").string() << "\n";
      return false;
    }
    first = scenes.front();
  }
  // Made for each run, even without a record option, because the in-memory recording is separate
  // from the stream opened below.
  recorder_ = std::make_unique<input::InputRecorder>();
  // Uses the same default seed of 1 as the runtime, so the header names the seed the run really
  // has.
  recorder_->setHeader({options_.seed.value_or(1), options_.clock, first}, HW_VERSION);
  runtime_->input().setRecorder(recorder_.get());
  // Has to be in place before the first load below, or that scene's start would not reach the
  // recorder.
  runtime_->emplaceService<RecorderSceneWatch>(*recorder_);
  if (options_.record) {
    std::string why;
    if (!recorder_->openStream(options_.record->string(), why)) {
      std::cerr << "hornwild: --record " << why << "\n";
      return false;
    }
  }
  // A name loads content/scenes/NAME.json; a path to a .json file loads that file (tests, tools).
  const bool isFile = first.size() > 5 && first.ends_with(".json");
  const bool loaded = isFile ? runtime_->loadSceneFile(first, std::filesystem::path(first).stem().string())
                             : runtime_->loadSceneNow(first);
  if (!loaded) {
    std::cerr << "hornwild: " << runtime_->lastLoadError() << "\n";
    return false;
  }
  return true;
}

int Game::runHeadless() {
  // An explicit frame count wins, then the script's end, then 600 frames, which is ten seconds at
  // the default step.
  const long long frames = options_.frames ? *options_.frames : scriptedFrames().value_or(600);
  // A run asks for its frame length: the stall cap of a window's measured frames is not for it.
  auto& clock = runtime_->clock();
  // The cap is only ever raised. A requested step of 0.5 s lifts a lower cap to 0.5, and a smaller
  // request leaves it alone.
  if (options_.delta) clock.maximumDeltaTime = std::max(clock.maximumDeltaTime, *options_.delta);
  else if (script_) clock.maximumDeltaTime = std::max(clock.maximumDeltaTime, script_->script().longestDelta());
  ui::UiService* ui = runtime_->service<ui::UiService>();
  for (long long i = 0; i < frames && !runtime_->quitRequested(); ++i) {
    // Delta and screen size are looked up by the frame count before the frame runs, and the size
    // is set first so that this frame already sees it.
    const std::optional<float> recorded = scriptedDelta();
    if (const auto screen = scriptedScreen(); screen && ui)
      ui->setScreenSize({static_cast<float>(screen->first), static_cast<float>(screen->second)});
    // The step comes from the option, else from the script for this frame, else it is 1/60 s.
    runtime_->runFrame(options_.delta.value_or(recorded.value_or(1.0f / 60.0f)));
    afterFrame();
  }
  shutdown();
  return 0;
}

void Game::afterFrame() {
  if (!runtime_) return;
  applyAppKeys(*runtime_);
  // Raises a real fault signal on the chosen frame, which takes the same path as a true crash when
  // the handlers are installed.
  if (options_.crashAtFrame && runtime_->clock().frameCount == *options_.crashAtFrame) std::raise(SIGSEGV);
}

int Game::finish(int code) {
  // Must come before the test, since shutdown sets both flags. A code that is already non-zero is
  // kept; 0 becomes 1 when the trace or recording failed.
  shutdown();
  if (code == 0 && (traceFailed_ || recordingFailed_)) return 1;
  return code;
}

std::optional<float> Game::scriptedDelta() const {
  if (!script_ || !runtime_) return std::nullopt;
  // The script is indexed by the runtime's own frame count, so each lookup belongs to the frame
  // about to run.
  return script_->script().deltaAt(runtime_->clock().frameCount);
}

std::optional<std::pair<int, int>> Game::scriptedScreen() const {
  if (!script_ || !runtime_) return std::nullopt;
  return script_->script().screenAt(runtime_->clock().frameCount);
}

std::optional<long long> Game::scriptedFrames() const {
  if (!script_) return std::nullopt;
  return script_->script().endFrame();
}

void Game::shutdown() {
  if (!runtime_) return;
  // The runtime's input holds a plain pointer to the source, so it is removed while both still
  // exist.
  if (script_) runtime_->input().removeSource(script_.get());
  if (recorder_ && !recorder_->closeStream()) {
    std::cerr << "hornwild: the recording " << options_.record->string() << " could not be written in full\n";
    recordingFailed_ = true;
  }
  runtime_->shutdown();  // quit hooks, destroys, then the store is written
  store_->setTrace(nullptr);  // the trace goes with the runtime; the store outlives it
  // Read after the runtime's shutdown, so late write failures count, and before the reset, which
  // destroys the trace.
  traceFailed_ = runtime_->trace().failed();
  runtime_.reset();
}

}  // namespace hw::app
