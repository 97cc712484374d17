#include "app/game.h"

#include "platform/host/device_clock.h"
#include "platform/host/game_settings.h"
#include "platform/host/host_bridge.h"
#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/store/data_dir.h"
#include "game/game_classes.h"

#include <iostream>

namespace hw::app {

std::vector<std::filesystem::path> contentCandidates(const char* argv0) {
  std::error_code ec;
  // The running file itself, so a run found on PATH looks beside the real executable.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) exe = std::filesystem::weakly_canonical(std::filesystem::path(argv0), ec);
  std::vector<std::filesystem::path> out;
  for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    out.push_back(dir / "content");
    out.push_back(dir / "share" / "hornwild" / "content");
    if (dir == dir.parent_path()) break;
  }
  out.emplace_back(HW_SOURCE_CONTENT_DIR);
  return out;
}

std::filesystem::path findContentDir(const char* argv0) {
  std::error_code ec;
  for (const auto& dir : contentCandidates(argv0))
    if (std::filesystem::exists(dir / "scenes" / "build.json", ec)) return dir;
  return {};
}

Game::Game(GameOptions options) : options_(std::move(options)) {}

Game::~Game() { shutdown(); }

bool Game::init() {
  scene::SceneRuntime::Options ro;
  ro.contentDir = options_.contentDir;
  ro.seed = options_.seed;
  runtime_ = std::make_unique<scene::SceneRuntime>(std::move(ro));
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
      runtime_->emplaceService<host::DeviceClock>(*fixed);
    }
    if (options_.settingsFile) runtime_->emplaceService<host::GameSettings>(*options_.settingsFile);
    if (options_.hostFile) runtime_->emplaceService<host::HostBridge>(*options_.hostFile);
  }
  game::prepareRuntime(*runtime_);

  if (options_.inputScript) {
    auto parsed = input::InputScript::load(*options_.inputScript);
    if (!parsed.script) {
      std::cerr << "hornwild: " << parsed.error << "\n";
      return false;
    }
    script_ = std::make_unique<input::ScriptedSource>(std::move(*parsed.script));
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
  const float delta = options_.delta.value_or(1.0f / 60.0f);
  const long long frames = options_.frames.value_or(600);
  for (long long i = 0; i < frames && !runtime_->quitRequested(); ++i) runtime_->runFrame(delta);
  shutdown();
  return 0;
}

void Game::shutdown() {
  if (!runtime_) return;
  if (script_) runtime_->input().removeSource(script_.get());
  runtime_->shutdown();  // quit hooks, destroys, then the store is written
  store_->setTrace(nullptr);  // the trace goes with the runtime; the store outlives it
  runtime_.reset();
}

}  // namespace hw::app
