#pragma once

namespace hw::nav {

/// Adds the navigation component classes to the component registry (idempotent).
void registerComponents();

}  // namespace hw::nav
