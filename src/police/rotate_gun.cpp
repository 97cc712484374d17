/*
 * Adds up turns about the object's y axis from three sources: a fixed turn per physics step, an
 * idle turn while no drag is held, and a spin taken from DiffValue. frameStep() measures a drag in
 * screen fractions and smooths it into DiffValue, which is not reset on release, so the spin goes
 * on.
 */
#include "police/rotate_gun.h"

#include "platform/scene/class_builder.h"

#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_service.h"

namespace hw::police {

void RotateGun::describe(scene::ClassBuilder<RotateGun>& c) {
  c.field("IniialValue", &RotateGun::IniialValue)
      .field("DiffValue", &RotateGun::DiffValue)
      .field("Scroller", &RotateGun::Scroller)
      .field("i", &RotateGun::i);
}

math::Vec2 RotateGun::screenSize() const {
  const auto* ui = runtime().service<ui::UiService>();
  // The fallback size keeps ConvertToViewport() from dividing by zero when there is no UI service.
  return ui ? ui->screenSize() : math::Vec2(1280.0f, 720.0f);
}

math::Vec3 RotateGun::pointerFromBottomLeft() const {
  // The input layer reports pixels from the top-left corner.
  const math::Vec2 p = input().pointerPosition();
  return {p.x, screenSize().y - p.y, 0.0f};
}

math::Vec3 RotateGun::ConvertToViewport(const math::Vec3& MousePos) const {
  const math::Vec2 size = screenSize();
  return {MousePos.x / size.x, MousePos.y / size.y, 0.0f};
}

void RotateGun::frameStep() {
  log::debug("Hola");
  const float dt = deltaTime();
  const math::Vec3 pointer = pointerFromBottomLeft();
  if (input().keyDown(input::kMouse0) && pointer.y > screenSize().y * kDeadZoneFraction) {
    IniialValue = ConvertToViewport(pointer);
    Scroller = true;
  }
  bool idle = true;
  if (input().keyUp(input::kMouse0)) {
    Scroller = false;
  } else if (Scroller) {
    DiffValue = math::lerp(DiffValue, ConvertToViewport(pointer) - IniialValue, kDragFollow * dt);
    idle = false;
  }
  if (idle) object().rotateLocal({0.0f, kIdleTurn * dt, 0.0f});
  // Dragging right from 0.5 to 0.6 takes DiffValue.x towards 0.1, which gives a spin of -100
  // degrees per second.
  object().rotateLocal({0.0f, (0.0f - DiffValue.x) * dt * kDragSpin, 0.0f});
}

void RotateGun::physicsStep() { object().rotateLocal({0.0f, kStepTurn, 0.0f}); }

}  // namespace hw::police
