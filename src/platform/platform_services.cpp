/*
 * Joins the separate platform modules to a scene runtime: one function passes a component registry
 * to each module in turn, the other has the runtime construct the shared services, rooting those
 * that read content in its content folder.
 */
#include "platform/platform_services.h"

#include "platform/animation/animation_library.h"
#include "platform/animation/register_components.h"
#include "platform/audio/audio.h"
#include "platform/graphics/register_components.h"
#include "platform/host/game_settings.h"
#include "platform/host/url_opener.h"
#include "platform/nav/register_components.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_components.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/register_components.h"
#include "platform/ui/ui_service.h"

namespace hw::platform {

void registerPlatformClasses(scene::ComponentRegistry& registry) {
  physics::registerClasses(registry);
  audio::registerClasses(registry);
  animation::registerClasses(registry);
  nav::registerClasses(registry);
  graphics::registerClasses(registry);
  ui::registerClasses(registry);
}

void installPlatformServices(scene::SceneRuntime& runtime) {
  runtime.emplaceService<physics::PhysicsWorld>();
  runtime.emplaceService<audio::Mixer>(runtime.contentDir() / "sounds");
  runtime.emplaceService<ui::UiService>();
  runtime.emplaceService<animation::AnimationLibrary>(runtime.contentDir() / "animations");
  // With an empty content folder the path would be plain "settings.json", taken from the process's
  // working directory, so this service is left out and callers can't count on it.
  if (!runtime.contentDir().empty())
    runtime.emplaceService<host::GameSettings>(runtime.contentDir() / "settings.json");
  runtime.emplaceService<host::UrlOpener>();
}

}  // namespace hw::platform
