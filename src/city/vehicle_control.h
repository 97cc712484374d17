#pragma once
// The physical drive of a vehicle: each physics step it turns what the AIVehicle on its object
// asks for into the RaycastVehicle's engine force, brake and steering. Switched off, it lets
// go of the wheels and the vehicle rolls on; the rope switches it on again when it lets go.

#include "city/drive.h"

namespace hw::city {

class VehicleControl : public DriveControl {
 public:
  static constexpr std::string_view kTypeName = "VehicleControl";
  VehicleControl() : DriveControl({700.0f, 500.0f, 8.0f, 2.0f, 5.0f}) {}
};

}  // namespace hw::city
