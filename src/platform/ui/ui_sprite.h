#pragma once
// A filled shape with a fill amount: a health bar (a rect filled left to right) or a crime
// star (a star filled bottom to top). The unfilled part is drawn in `emptyColor`.

#include "platform/ui/ui_element.h"
#include "platform/ui/ui_enums.h"

namespace hw::ui {

class UiSprite : public UiElement {
 public:
  static constexpr std::string_view kTypeName = "UiSprite";
  static void describe(scene::ClassBuilder<UiSprite>& c);

  /// Kept within 0 ... 1 (a crime rate above 1 shows a full star).
  void setFillAmount(float amount) { fillAmount = math::clamp01(amount); }
  /// The filled part of `full` for the current fill amount and direction.
  ScreenRect filledPart(const ScreenRect& full) const;

  math::Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};       // RGBA 0..1, the filled part
  math::Vec4 emptyColor{0.0f, 0.0f, 0.0f, 0.35f}; // RGBA 0..1, the rest; alpha 0 hides it
  float fillAmount = 1.0f;                        // 0 ... 1
  FillDirection fillDirection = FillDirection::LeftToRight;
  SpriteShape shape = SpriteShape::Rect;
};

}  // namespace hw::ui
