#pragma once
// The base of the UI components: a rectangle on screen. Elements draw in scene order
// (parents before children), so later ones are on top and take pointer taps first.

#include "platform/scene/class_info.h"
#include "platform/scene/component.h"
#include "platform/ui/ui_rect.h"

namespace hw::ui {

/// How an animation changes an element's look this frame (not saved in scene files): its
/// rectangle scaled about its centre, and its colours blended towards a tint.
struct UiLook {
  float scale = 1.0f;                      // 1 is the element's own size
  math::Vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};  // RGBA 0..1
  float tintAmount = 0.0f;                 // 0 ... 1: 0 is the element's own colour

  math::Vec4 apply(const math::Vec4& color) const {
    const float k = math::clamp01(tintAmount);
    return {color.r + (tint.r - color.r) * k, color.g + (tint.g - color.g) * k, color.b + (tint.b - color.b) * k,
            color.a};
  }
};

class UiElement : public scene::Component {
 public:
  UiRect rect;
  UiLook look;

 protected:
  UiElement() = default;

  /// Declares the fields every element has; called first by each element's describe().
  template <class T>
  static void describeElement(scene::ClassBuilder<T>& c) {
    c.field("rect", static_cast<UiRect T::*>(&UiElement::rect));
  }
};

}  // namespace hw::ui
