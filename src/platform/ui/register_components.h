#pragma once

namespace hw::ui {

/// Adds UiLabel, UiSprite, UiButton and UiPanel to the component registry so scene files
/// can name them. Safe to call more than once.
void registerComponents();

}  // namespace hw::ui
