#pragma once
// A simple animation of the UI elements on its object, driven by the object's animation
// controller: while the controller is switched on and layer 0 is in `state`, the elements
// swell to `scale` and take on `tint` and back again, along sin(pi t) over the state's
// normalised time t, so the animation starts and ends at the elements' own look. The menu's
// attention cycle (AnimationPlayScript) plays such states on its buttons.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <string>

namespace hw::ui {

class UiAnimation : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "UiAnimation";
  static void describe(scene::ClassBuilder<UiAnimation>& c);

  /// After the controller's frame step, so the look follows this frame's state and time.
  void afterFrameStep() override;
  void onDisabled() override;

  std::string state;                         // the controller state that plays the animation
  float scale = 1.15f;                       // size at the animation's peak, 0.5 ... 3
  math::Vec4 tint{1.0f, 0.85f, 0.3f, 1.0f};  // RGBA 0..1, the colour at the peak
  float tintAmount = 0.5f;                   // 0 ... 1, how far the colour goes to `tint`

  /// 0 at rest, 1 at the peak: how far into the animation the look is this frame.
  float strength() const { return strength_; }

 private:
  void setLook(float strength);
  float strength_ = 0.0f;
};

}  // namespace hw::ui
