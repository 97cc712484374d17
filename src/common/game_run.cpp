/*
 * Keeps the run's shared state as a service of its runtime.
 */
#include "common/game_run.h"

#include "platform/scene/scene_runtime.h"

namespace hw::common {

GameRun& GameRun::of(scene::SceneRuntime& runtime) { return runtime.emplaceService<GameRun>(); }

}  // namespace hw::common
