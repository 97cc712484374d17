#include "util/game_classes.h"

#include "adverts/ad_manager.h"
#include "adverts/add30_ad.h"
#include "adverts/add_ad_manager.h"
#include "adverts/button_open_ad.h"
#include "adverts/host_buttons.h"
#include "adverts/jump_scene_open_ad.h"
#include "adverts/start_menu_ads.h"
#include "platform/host/device_clock.h"
#include "platform/host/host_bridge.h"
#include "platform/web/web_client.h"
#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/transform_path_maker.h"
#include "rope/ropethrowscript.h"
#include "util/orvel_debug.h"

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
  // The advert manager starts (and decides its mask) before the triggers that read it.
  registry.add<adverts::ADManager>();
  registry.add<adverts::AddADManager>();
  registry.add<adverts::Add30AD>();
  registry.add<adverts::StartMENuAds>();
  registry.add<adverts::JumpSceneOpenAD>();
  registry.add<adverts::ButtonOpenAD>();
  registry.add<adverts::PolicyManager>();
  registry.add<adverts::ZhuxiaoManager>();
  registry.add<adverts::MoreGameManager>();
  registry.add<adverts::EmailManager>();
  registry.add<util::OrvelDebug>();
}

void prepareRuntime(scene::SceneRuntime& runtime) {
  registerGameClasses(runtime.classes());
  platform::installPlatformServices(runtime);
  // A run may have installed its own clock or host first (--clock, --host); these keep those.
  runtime.emplaceService<web::WebClient>();
  runtime.emplaceService<host::DeviceClock>();
  if (!runtime.contentDir().empty()) runtime.emplaceService<host::HostBridge>(runtime.contentDir() / "host.json");
}

}  // namespace hw::game
