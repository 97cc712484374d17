#pragma once
// The base of the UI components: a rectangle on screen. Elements draw in scene order
// (parents before children), so later ones are on top and take pointer taps first.

#include "platform/scene/class_info.h"
#include "platform/scene/component.h"
#include "platform/ui/ui_rect.h"

namespace hw::ui {

class UiElement : public scene::Component {
 public:
  UiRect rect;

 protected:
  UiElement() = default;

  /// Declares the fields every element has; called first by each element's describe().
  template <class T>
  static void describeElement(scene::ClassBuilder<T>& c) {
    c.field("rect", static_cast<UiRect T::*>(&UiElement::rect));
  }
};

}  // namespace hw::ui
