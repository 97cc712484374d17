#pragma once
// The game's component classes and what a game runtime needs before a scene loads.

namespace hw::scene {
class ComponentRegistry;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::game {

/// The platform's classes, then the game's in hook order.
void registerGameClasses(scene::ComponentRegistry& registry);
/// Registers every class on the runtime and installs the platform services.
void prepareRuntime(scene::SceneRuntime& runtime);

}  // namespace hw::game
