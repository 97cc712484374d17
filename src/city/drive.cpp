/*
 * Compares the speed the traffic driver asks for with the wheels' own speed and sets either engine
 * force or brake, zeroing the other.
 */
#include "city/drive.h"

#include "city/ai_vehicle.h"
#include "platform/physics/raycast_vehicle.h"

#include <algorithm>

namespace hw::city {

void driveStep(physics::RaycastVehicle& wheels, const AIVehicle* ai, const DriveTuning& t) {
  if (!ai || !ai->isActiveAndEnabled()) {
    wheels.setEngineForce(0.0f);
    wheels.setBrake(0.0f);
    return;
  }
  const float asked = ai->forwardSpeed;
  const float error = asked - wheels.forwardSpeed();
  wheels.setSteering(ai->steer);
  // Below 0.05, negative values included, the vehicle is held by the brake and never driven
  // backwards.
  if (asked < 0.05f) {
    wheels.setEngineForce(0.0f);
    wheels.setBrake(t.holdBrake);
    return;
  }
  if (error >= 0.0f) {
    // With a gain of 250 and a limit of 350, being 1 too slow gives 250, and 2 too slow gives 350.
    wheels.setEngineForce(std::min(t.maxEngineForce, error * t.engineGain));
    wheels.setBrake(0.0f);
  } else {
    wheels.setEngineForce(0.0f);
    wheels.setBrake(std::min(t.maxBrake, -error * t.brakeGain));
  }
}

void DriveControl::start() {
  wheels_ = object().component<physics::RaycastVehicle>();
  ai_ = object().component<AIVehicle>();
}

void DriveControl::physicsStep() {
  if (wheels_) driveStep(*wheels_, ai_, tuning);
}

void DriveControl::onDisabled() {
  if (!wheels_) return;
  wheels_->setEngineForce(0.0f);
  wheels_->setBrake(0.0f);
}

}  // namespace hw::city
