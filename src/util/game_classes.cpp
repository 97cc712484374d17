#include "util/game_classes.h"

#include "menus/animation_play_script.h"
#include "menus/goat_selection.h"
#include "menus/goat_true_script.h"
#include "menus/in_game_ui_script.h"
#include "menus/main_menu_script.h"
#include "menus/music_script.h"
#include "menus/popup_manager.h"
#include "menus/scene_flow.h"
#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/transform_path_maker.h"
#include "police/attack_player_script.h"
#include "police/destroy.h"
#include "police/enemy_attack.h"
#include "police/enemy_run.h"
#include "police/location_indicator.h"
#include "police/police_car_instant.h"
#include "police/policeshootscript.h"
#include "police/projectile_base.h"
#include "police/rotate_round.h"
#include "police/rotate_gun.h"
#include "police/timer_rotation.h"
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
  // The police act on where the goat stands after it moved this frame.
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
}

void prepareRuntime(scene::SceneRuntime& runtime) {
  registerGameClasses(runtime.classes());
  platform::installPlatformServices(runtime);
}

}  // namespace hw::game
