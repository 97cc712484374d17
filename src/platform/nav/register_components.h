#pragma once

namespace hw::scene {
class ComponentRegistry;
}

namespace hw::nav {

/// Adds the navigation component classes to the component registry (idempotent).
/// Adds this service's component classes to a runtime's registry.
void registerClasses(scene::ComponentRegistry& registry);

}  // namespace hw::nav
