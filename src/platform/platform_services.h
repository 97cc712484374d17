#pragma once
// What every runtime of the engine gets: the platform's component classes and its services.

namespace hw::scene {
class ComponentRegistry;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::platform {

/// Physics, audio, animation, navigation, graphics and UI classes, in this order.
void registerPlatformClasses(scene::ComponentRegistry& registry);
/// The physics world, the sound mixer (contentDir/sounds), the UI service, the animation
/// library (contentDir/animations), the game settings (contentDir/settings.json) and the URL
/// opener. Installing twice keeps the first of each.
void installPlatformServices(scene::SceneRuntime& runtime);

}  // namespace hw::platform
