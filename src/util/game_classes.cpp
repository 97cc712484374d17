#include "util/game_classes.h"

#include "city/ai_character_control.h"
#include "city/ai_vehicle.h"
#include "city/bike_components.h"
#include "city/bike_control.h"
#include "city/car_components.h"
#include "city/traffic_lanes.h"
#include "city/traffic_light.h"
#include "city/traffic_spawner.h"
#include "city/walk_area.h"
#include "city/vehicle_control.h"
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
}

void prepareRuntime(scene::SceneRuntime& runtime) {
  registerGameClasses(runtime.classes());
  platform::installPlatformServices(runtime);
}

}  // namespace hw::game
