/*
 * Finds the wheels and driver on its own object, then hands both to driveStep() with the tuning
 * each physics step.
 */
#include "city/vehicle_control.h"

#include "city/ai_vehicle.h"
#include "platform/physics/raycast_vehicle.h"

namespace hw::city {

void VehicleControl::start() {
  wheels_ = object().component<physics::RaycastVehicle>();
  ai_ = object().component<AIVehicle>();
}

void VehicleControl::physicsStep() {
  if (wheels_) driveStep(*wheels_, ai_, tuning);
}

// Clears engine and brake but leaves the steering alone.
void VehicleControl::onDisabled() {
  if (!wheels_) return;
  wheels_->setEngineForce(0.0f);
  wheels_->setBrake(0.0f);
}

}  // namespace hw::city
