/*
 * Looks up the bike's wheels and traffic driver once, passes both to the shared drive step, and
 * zeroes engine and brake when disabled.
 */
#include "city/bike_control.h"

#include "city/ai_vehicle.h"
#include "platform/physics/raycast_vehicle.h"

namespace hw::city {

void BikeControl::start() {
  wheels_ = object().component<physics::RaycastVehicle>();
  ai_ = object().component<AIVehicle>();
}

void BikeControl::physicsStep() {
  if (wheels_) driveStep(*wheels_, ai_, tuning);
}

void BikeControl::onDisabled() {
  if (!wheels_) return;
  wheels_->setEngineForce(0.0f);
  wheels_->setBrake(0.0f);
}

}  // namespace hw::city
