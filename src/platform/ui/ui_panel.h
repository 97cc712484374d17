#pragma once
// A background rectangle that groups other elements. A panel is shown or hidden by its
// object's active flag, which hides (and disables the buttons of) everything under it.

#include "platform/ui/ui_element.h"

namespace hw::ui {

class UiPanel : public UiElement {
 public:
  static constexpr std::string_view kTypeName = "UiPanel";
  static void describe(scene::ClassBuilder<UiPanel>& c);

  math::Vec4 color{0.05f, 0.07f, 0.10f, 0.75f};  // RGBA 0..1; alpha 0 draws nothing
};

}  // namespace hw::ui
