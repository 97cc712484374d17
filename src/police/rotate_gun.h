#pragma once
// A display object that turns about its own vertical axis by itself and spins when the pointer
// is dragged sideways; after a drag it keeps the spin it was given.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::police {

class RotateGun : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "RotateGun";
  static void describe(scene::ClassBuilder<RotateGun>& c);

  static constexpr float kIdleTurn = 10.0f;                // degrees per second
  static constexpr float kStepTurn = 1.0f;                 // degrees per physics step
  static constexpr float kDragFollow = 3.5f;               // per second, lerp rate of the drag offset
  static constexpr float kDragSpin = 1000.0f;              // degrees per second per screen width of offset
  static constexpr float kDeadZoneFraction = 1.0f / 6.0f;  // presses in this bottom part start no drag

  void frameStep() override;
  void physicsStep() override;

  /// Pointer position in pixels from the bottom-left corner -> screen fractions.
  math::Vec3 ConvertToViewport(const math::Vec3& MousePos) const;

  math::Vec3 IniialValue{0.0f};  // screen fractions where the current drag began
  math::Vec3 DiffValue{0.0f};    // smoothed drag offset, screen fractions; kept after the drag
  bool Scroller = false;         // a drag is held
  int i = 0;                     // not read

 private:
  math::Vec2 screenSize() const;
  math::Vec3 pointerFromBottomLeft() const;
};

}  // namespace hw::police
