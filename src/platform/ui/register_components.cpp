/*
 * Enters the label, sprite, button, panel and animation component types in the registry the caller
 * passes, with one add call for each type.
 */
#include "platform/ui/register_components.h"

#include "platform/ui/ui_animation.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_sprite.h"

namespace hw::ui {

void registerClasses(scene::ComponentRegistry& registry) {
  registry.add<UiLabel>();
  registry.add<UiSprite>();
  registry.add<UiButton>();
  registry.add<UiPanel>();
  registry.add<UiAnimation>();
}

}  // namespace hw::ui
