/*
 * Declares the label's scene fields: the shared rect first, then its text, font size, colour and
 * alignment.
 */
#include "platform/ui/ui_label.h"

#include "platform/scene/class_builder.h"

namespace hw::ui {

void UiLabel::describe(scene::ClassBuilder<UiLabel>& c) {
  describeElement(c);
  c.field("text", &UiLabel::text)
      .field("fontSize", &UiLabel::fontSize)
      .field("color", &UiLabel::color)
      .field("alignment", &UiLabel::alignment);
}

}  // namespace hw::ui
