#pragma once
// The goat's input controller: the one place its input is named. Each frame it copies the four
// axes of the input layer; the body, the camera, climbing and weapons test its key codes.

#include "common/goat_rig.h"
#include "platform/input/key_codes.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::player {

enum class AimMode { Hold = 0, Toggle = 1 };

class Controller : public common::GoatStick {
 public:
  static constexpr std::string_view kTypeName = "Controller";
  static void describe(scene::ClassBuilder<Controller>& c);

  void frameStep() override;

  bool automaticPickUp = true;   // pick up a touched weapon without the pick-up key
  bool automaticClimb = false;   // climb a ledge without holding the jump key
  bool canCrouch = true;
  bool canSwitchAimSide = true;
  AimMode aimMode = AimMode::Hold;
  int JumpKey = input::kSpace;
  int RunKey = input::kLeftShift;
  int CrouchKey = input::kC;
  int ShootKey = input::kMouse0;
  int AimKey = input::k9;
  int SwitchAimSideKey = input::kT;
  int ReloadKey = input::kR;
  int PickUpWeaponKey = input::kE;
  int EquipWeaponKey = input::kTab;
  std::vector<int> keyCodes{input::k1, input::k2, input::k3, input::k4, input::k5,
                            input::k6, input::k7, input::k8, input::k9};  // slot i selects weapon i
  // xAxis, yAxis (GoatStick): the movement stick this frame.
  float camxAxis = 0.0f;  // look left/right this frame
  float camyAxis = 0.0f;  // look up/down this frame
};

}  // namespace hw::player
