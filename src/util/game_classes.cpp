#include "util/game_classes.h"

#include "city/ai_character_control.h"
#include "city/ai_vehicle.h"
#include "city/bike_components.h"
#include "city/bike_control.h"
#include "city/car_components.h"
#include "city/traffic_lanes.h"
#include "city/traffic_light.h"
#include "city/traffic_spawner.h"
#include "city/vehicle_control.h"
#include "city/walk_area.h"
#include "menus/animation_play_script.h"
#include "menus/goat_selection.h"
#include "menus/goat_true_script.h"
#include "menus/in_game_ui_script.h"
#include "menus/main_menu_script.h"
#include "menus/music_script.h"
#include "menus/popup_manager.h"
#include "menus/scene_flow.h"
#include "platform/physics/raycast_vehicle.h"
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
  // Traffic decides before the rope stops what it holds; the seats drop drivers after both.
  registry.add<city::TrafficLanes>();
  registry.add<city::TrafficLight>();
  registry.add<city::TrafficSpawner>();
  registry.add<city::AIVehicle>();
  registry.add<city::WalkArea>();
  registry.add<city::AICharacterControl>();
  registry.add<rope::ropethrowscript>();
  registry.add<city::CarComponents>();
  registry.add<city::BikeComponents>();
  // The drives set the wheels before the wheels push the chassis in the same physics step.
  registry.add<city::VehicleControl>();
  registry.add<city::BikeControl>();
  registry.add<physics::RaycastVehicle>();
  // The menus and the HUD read what the goat and the rope did this frame.
  registry.add<menus::MainMenuScript>();
  registry.add<menus::PopupManager>();
  registry.add<menus::PopupControl>();
  registry.add<menus::WatchVideoScript>();
  registry.add<menus::GoatSelection>();
  registry.add<menus::GoatTrueScript>();
  registry.add<menus::AnimationPlayScript>();
  registry.add<menus::MusicScript>();
  registry.add<menus::loadingscene>();
  registry.add<menus::ReturnHome>();
  registry.add<menus::googlesignin>();
  registry.add<menus::newscripted>();
  registry.add<menus::InGameUIScript>();
  registry.add<menus::FPSDisplay>();
}

void prepareRuntime(scene::SceneRuntime& runtime) {
  registerGameClasses(runtime.classes());
  platform::installPlatformServices(runtime);
}

}  // namespace hw::game
