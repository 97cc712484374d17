#pragma once
// The physical drive of a bike: each physics step it turns what the AIVehicle on its object
// asks for into the RaycastVehicle's engine force, brake and steering. Switched off, it lets
// go of the wheels and the bike rolls on; the rope switches it on again when it lets go.

#include "city/drive.h"

namespace hw::city {

class BikeControl : public DriveControl {
 public:
  static constexpr std::string_view kTypeName = "BikeControl";
  BikeControl() : DriveControl({350.0f, 250.0f, 8.0f, 2.0f, 5.0f}) {}
};

}  // namespace hw::city
