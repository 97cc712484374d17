#include "platform/ui/ui_sprite.h"

#include "platform/scene/class_builder.h"

namespace hw::ui {

ScreenRect UiSprite::filledPart(const ScreenRect& full) const {
  const float f = math::clamp01(fillAmount);
  ScreenRect r = full;
  switch (fillDirection) {
    case FillDirection::LeftToRight: r.width = full.width * f; break;
    case FillDirection::RightToLeft:
      r.width = full.width * f;
      r.x = full.x + full.width - r.width;
      break;
    case FillDirection::TopToBottom: r.height = full.height * f; break;
    case FillDirection::BottomToTop:
      r.height = full.height * f;
      r.y = full.y + full.height - r.height;
      break;
  }
  return r;
}

void UiSprite::describe(scene::ClassBuilder<UiSprite>& c) {
  describeElement(c);
  c.field("color", &UiSprite::color)
      .field("emptyColor", &UiSprite::emptyColor)
      .field("fillAmount", &UiSprite::fillAmount)
      .field("fillDirection", &UiSprite::fillDirection)
      .field("shape", &UiSprite::shape);
}

}  // namespace hw::ui
