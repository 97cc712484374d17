/*
 * Declares the panel's scene fields: the shared rect and its colour.
 */
#include "platform/ui/ui_panel.h"

#include "platform/scene/class_builder.h"

namespace hw::ui {

void UiPanel::describe(scene::ClassBuilder<UiPanel>& c) {
  describeElement(c);
  c.field("color", &UiPanel::color);
}

}  // namespace hw::ui
