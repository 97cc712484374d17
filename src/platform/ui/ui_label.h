#pragma once
// A line (or a few lines) of text on screen.

#include "platform/ui/ui_element.h"
#include "platform/ui/ui_enums.h"

#include <string>

namespace hw::ui {

class UiLabel : public UiElement {
 public:
  static constexpr std::string_view kTypeName = "UiLabel";
  static void describe(scene::ClassBuilder<UiLabel>& c);

  void setText(std::string t) { text = std::move(t); }

  std::string text;
  int fontSize = 24;                          // reference pixels, 6 ... 200
  math::Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};   // RGBA 0..1
  TextAlign alignment = TextAlign::MiddleCenter;
};

}  // namespace hw::ui
