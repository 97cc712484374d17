/*
 * Turns the controller's state and time into a strength from 0 to 1 and writes it into the look of
 * the UI elements on the same object. Disabling writes strength 0, which restores their own size
 * and colour.
 */
#include "platform/ui/ui_animation.h"

#include "platform/animation/animation_controller.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/ui_element.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hw::ui {

void UiAnimation::describe(scene::ClassBuilder<UiAnimation>& c) {
  c.field("state", &UiAnimation::state)
      .field("scale", &UiAnimation::scale)
      .field("tint", &UiAnimation::tint)
      .field("tintAmount", &UiAnimation::tintAmount);
}

void UiAnimation::afterFrameStep() {
  const auto* controller = object().component<animation::AnimationController>();
  float s = 0.0f;
  if (controller && controller->enabled() && !state.empty() && controller->isInState(state)) {
    const float t = std::clamp(controller->normalizedTime(), 0.0f, 1.0f);
    // Half a sine wave: t = 0.5 gives 1, and the clamp leaves a finished state at about 0.
    s = std::sin(std::numbers::pi_v<float> * t);
  }
  setLook(s);
}

void UiAnimation::onDisabled() { setLook(0.0f); }

void UiAnimation::setLook(float strength) {
  strength_ = strength;
  const float peak = std::clamp(scale, 0.5f, 3.0f);
  for (const auto& c : object().components()) {
    auto* e = dynamic_cast<UiElement*>(c.get());
    if (!e) continue;
    // Scale 1.15 at strength 0.5 gives 1.075.
    e->look.scale = 1.0f + (peak - 1.0f) * strength;
    e->look.tint = tint;
    e->look.tintAmount = std::clamp(tintAmount, 0.0f, 1.0f) * strength;
  }
}

}  // namespace hw::ui
