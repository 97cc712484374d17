#include "util/game_classes.h"

#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/transform_path_maker.h"
#include "rope/ropethrowscript.h"

namespace hw::game {

void registerGameClasses(scene::ComponentRegistry& registry) {
  platform::registerPlatformClasses(registry);
  // Hook order: input is read before the body moves, the body moves before the camera follows
  // it, and the rope aims along the camera where it stands this frame.
  registry.add<player::Controller>();
  registry.add<player::PlayerBehaviour>();
  registry.add<player::CameraBehaviour>();
  registry.add<player::TransformPathMaker>();
  registry.add<player::RagdollHelper>();
  registry.add<rope::ropethrowscript>();
}

void prepareRuntime(scene::SceneRuntime& runtime) {
  registerGameClasses(runtime.classes());
  platform::installPlatformServices(runtime);
}

}  // namespace hw::game
