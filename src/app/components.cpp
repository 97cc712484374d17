/*
 * Does the start-up wiring in two parts: component types go into one shared registry, and services
 * go into a given runtime. Registration needs no runtime, while installation is done for the
 * runtime passed in.
 */
#include "app/game.h"

#include "platform/animation/register_components.h"
#include "platform/audio/audio.h"
#include "platform/graphics/register_components.h"
#include "platform/nav/register_components.h"
#include "platform/physics/register_components.h"
#include "platform/scene/class_info.h"
#include "platform/ui/register_components.h"
#include "platform/ui/ui_service.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/transform_path_maker.h"
#include "rope/ropethrowscript.h"

namespace hw::app {

void registerAllComponents() {
  physics::registerComponents();
  audio::registerComponents();
  animation::registerComponents();
  nav::registerComponents();
  graphics::registerComponents();
  ui::registerComponents();
  // The game's own behaviours join the same registry as the platform's; a new behaviour class
  // needs a line here as well.
  auto& r = scene::ComponentRegistry::instance();
  r.add<player::PlayerBehaviour>();
  r.add<player::CameraBehaviour>();
  r.add<player::Controller>();
  r.add<player::TransformPathMaker>();
  r.add<player::RagdollHelper>();
  r.add<rope::ropethrowscript>();
}

// Physics, audio and UI are installed here; the other modules above only register components.
void installServices(scene::SceneRuntime& runtime) {
  physics::install(runtime);
  audio::install(runtime);
  ui::install(runtime);
}

}  // namespace hw::app
