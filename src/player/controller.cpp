/*
 * Refreshes the movement stick and the look axes once per frame from the input layer, and
 * registers the settings and key codes under their field names. Movement is read through axis, the
 * mouse look through axisRaw. The key codes are not tested here: code such as PlayerBehaviour
 * hands them to the input layer itself and copies xAxis and yAxis during its own frame step.
 */
#include "player/controller.h"

#include "platform/input/input.h"
#include "platform/scene/class_builder.h"

namespace hw::player {

void Controller::describe(scene::ClassBuilder<Controller>& c) {
  c.field("automaticPickUp", &Controller::automaticPickUp)
      .field("automaticClimb", &Controller::automaticClimb)
      .field("canCrouch", &Controller::canCrouch)
      .field("canSwitchAimSide", &Controller::canSwitchAimSide)
      .field("aimMode", &Controller::aimMode)
      .field("JumpKey", &Controller::JumpKey)
      .field("RunKey", &Controller::RunKey)
      .field("CrouchKey", &Controller::CrouchKey)
      .field("ShootKey", &Controller::ShootKey)
      .field("AimKey", &Controller::AimKey)
      .field("SwitchAimSideKey", &Controller::SwitchAimSideKey)
      .field("ReloadKey", &Controller::ReloadKey)
      .field("PickUpWeaponKey", &Controller::PickUpWeaponKey)
      .field("EquipWeaponKey", &Controller::EquipWeaponKey)
      .field("keyCodes", &Controller::keyCodes)
      .field("xAxis", &Controller::xAxis)
      .field("yAxis", &Controller::yAxis)
      .field("camxAxis", &Controller::camxAxis)
      .field("camyAxis", &Controller::camyAxis);
}

void Controller::frameStep() {
  const input::Input& in = input();
  // Values are overwritten, not summed, so a component that steps before this one still sees the
  // previous frame's axes.
  xAxis = in.axis(input::Axis::Horizontal);
  yAxis = in.axis(input::Axis::Vertical);
  camxAxis = in.axisRaw(input::Axis::MouseX);
  camyAxis = in.axisRaw(input::Axis::MouseY);
}

}  // namespace hw::player
