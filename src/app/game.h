#pragma once
// One run of the game: the settings store, the scene runtime with its services, the first
// scene, an optional input script and trace. Window or headless, the frames run the same.

#include "app/game_options.h"
#include "platform/input/scripted_source.h"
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
  /// Runs frames without a window until --frames or a quit request, then the quit path.
  int runHeadless();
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
};

}  // namespace hw::app

namespace hw::app {
/// Runs the game in a window (the render library); returns the exit code.
int runWindow(Game& game);
}  // namespace hw::app
