#pragma once
// The physical drive of a vehicle: each physics step it turns what the AIVehicle on its object
// asks for into the RaycastVehicle's engine force, brake and steering. Switched off, it lets
// go of the wheels and the vehicle rolls on; the rope switches it on again when it lets go.

#include "city/drive.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::physics {
class RaycastVehicle;
}

namespace hw::city {

class AIVehicle;

class VehicleControl : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "VehicleControl";

  void start() override;
  void physicsStep() override;
  void onDisabled() override;

  DriveTuning tuning{700.0f, 500.0f, 8.0f, 2.0f, 5.0f};

 private:
  physics::RaycastVehicle* wheels_ = nullptr;
  AIVehicle* ai_ = nullptr;
};

}  // namespace hw::city
