#pragma once

namespace hw::animation {

/// Adds the animation component classes to the component registry (idempotent).
void registerComponents();

}  // namespace hw::animation
