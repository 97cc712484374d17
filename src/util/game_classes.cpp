#include "util/game_classes.h"

#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/ik_control.h"
#include "player/player_animation_listener.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/ragdoll_resist.h"
#include "player/smooth.h"
#include "player/transform_path_maker.h"
#include "player/weapon_base.h"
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
  registry.add<player::PlayerAnimationListener>();
  registry.add<player::WeaponBase>();
  registry.add<player::IKControl>();
  registry.add<player::RagdollResist>();
  registry.add<player::Smooth>();
  registry.add<rope::ropethrowscript>();
}

void prepareRuntime(scene::SceneRuntime& runtime) {
  registerGameClasses(runtime.classes());
  platform::installPlatformServices(runtime);
}

}  // namespace hw::game
