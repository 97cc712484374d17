// The composition root: every class of the game is registered here, and the order of
// registration is the order in which their hooks run (each frame walks one class at a time, in
// this order, then its behaviours in creation order). docs/adding-a-behaviour.md lists the same
// classes in the same order; a test keeps the two equal.
//
//   group                 classes                                   why in this place
//   platform              physics, audio, animation, nav, ...       the engine's own parts first
//   goat                  Controller, PlayerBehaviour, Camera...    input is read before the body moves,
//                                                                   the body before the camera follows it;
//                                                                   GoatFur only paints at its start
//   traffic and people    TrafficLanes ... AICharacterControl       traffic decides before the rope stops
//                                                                   what it holds
//   rope                  ropethrowscript, groundcheckscript        aims along the camera where it stands
//   seats                 CarComponents, BikeComponents             drop drivers after traffic and rope
//   drives and wheels     VehicleControl, BikeControl, wheels       the drives set the wheels before the
//                                                                   wheels push the chassis in one step
//   police                polisechasescript ... Destroy             act where the goat stands after it moved
//   menus and HUD         MainMenuScript ... FPSDisplay             read what the goat and the rope did
//   adverts               ADManager ... EmailManager                the manager decides its mask before the
//                                                                   triggers read it
//   utilities             OrvelDebug

#include "game/game_classes.h"

#include "adverts/ad_manager.h"
#include "adverts/add30_ad.h"
#include "adverts/add_ad_manager.h"
#include "adverts/button_open_ad.h"
#include "adverts/email_manager.h"
#include "adverts/host_button.h"
#include "adverts/more_game_manager.h"
#include "adverts/policy_manager.h"
#include "adverts/zhuxiao_manager.h"
#include "adverts/jump_scene_open_ad.h"
#include "adverts/start_menu_ads.h"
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
#include "menus/fps_display.h"
#include "menus/in_game_ui_script.h"
#include "menus/main_menu_script.h"
#include "menus/music_script.h"
#include "menus/popup_control.h"
#include "menus/popup_manager.h"
#include "menus/watch_video_script.h"
#include "menus/googlesignin.h"
#include "menus/loadingscene.h"
#include "menus/newscripted.h"
#include "menus/return_home.h"
#include "platform/host/device_clock.h"
#include "platform/host/host_bridge.h"
#include "platform/physics/raycast_vehicle.h"
#include "platform/web/web_client.h"
#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/goat_fur.h"
#include "player/ik_control.h"
#include "player/player_animation_listener.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/ragdoll_resist.h"
#include "player/smooth.h"
#include "player/transform_path_maker.h"
#include "player/weapon_base.h"
#include "police/attack_player_script.h"
#include "police/destroy.h"
#include "police/enemy_attack.h"
#include "police/enemy_run.h"
#include "police/location_indicator.h"
#include "police/police_car_instant.h"
#include "police/polisechasescript.h"
#include "police/policeshootscript.h"
#include "police/projectile_base.h"
#include "police/rotate_gun.h"
#include "police/rotate_round.h"
#include "police/timer_rotation.h"
#include "rope/groundcheckscript.h"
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
  registry.add<player::PlayerAnimationListener>();
  registry.add<player::WeaponBase>();
  registry.add<player::IKControl>();
  registry.add<player::RagdollResist>();
  registry.add<player::Smooth>();
  registry.add<player::GoatFur>();
  // Traffic decides before the rope stops what it holds; the seats drop drivers after both.
  registry.add<city::TrafficLanes>();
  registry.add<city::TrafficLight>();
  registry.add<city::TrafficSpawner>();
  registry.add<city::AIVehicle>();
  registry.add<city::WalkArea>();
  registry.add<city::AICharacterControl>();
  registry.add<rope::ropethrowscript>();
  registry.add<rope::groundcheckscript>();
  registry.add<city::CarComponents>();
  registry.add<city::BikeComponents>();
  // The drives set the wheels before the wheels push the chassis in the same physics step.
  registry.add<city::VehicleControl>();
  registry.add<city::BikeControl>();
  registry.add<physics::RaycastVehicle>();
  // The police act on where the goat stands after it moved this frame.
  registry.add<police::polisechasescript>();
  registry.add<police::policeshootscript>();
  registry.add<police::PoliceCarInstant>();
  registry.add<police::Rotate_Round>();
  registry.add<police::EnemyAttack>();
  registry.add<police::EnemyRun>();
  registry.add<police::AttackPlayerScript>();
  registry.add<police::ProjectileBase>();
  registry.add<police::RotateGun>();
  registry.add<police::TimerRotation>();
  registry.add<police::LocationIndicator>();
  registry.add<police::Destroy>();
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
