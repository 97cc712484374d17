#pragma once

namespace hw::scene {
class ComponentRegistry;
}

namespace hw::graphics {

/// Adds ShapeRenderer, ParticleBurst, CameraSettings, SunLight and LineShape to the
/// component registry so scene files can name them. Safe to call more than once.
/// Adds this service's component classes to a runtime's registry.
void registerClasses(scene::ComponentRegistry& registry);

}  // namespace hw::graphics
