#pragma once
// Turns the speed and steering a traffic driver asks for into engine force, brake and steering
// of a raycast vehicle. Shared by the car and the bike drive.

#include "platform/scene/behaviour.h"

namespace hw::physics {
class RaycastVehicle;
}

namespace hw::city {

class AIVehicle;

struct DriveTuning {
  float maxEngineForce;  // newtons per wheel
  float engineGain;      // newtons per wheel for each metre per second below the asked speed
  float maxBrake;        // metres per second squared
  float brakeGain;       // metres per second squared for each metre per second above the asked speed
  float holdBrake;       // metres per second squared while asked to stand: it rolls to a halt
};

/// One physics step of driving: with no driver (`ai` none or off) the vehicle only rolls.
void driveStep(physics::RaycastVehicle& wheels, const AIVehicle* ai, const DriveTuning& tuning);

/// The behaviour both drives are: each physics step it drives the RaycastVehicle on its object
/// for the AIVehicle there; switched off, it lets go of the wheels and the vehicle rolls on.
class DriveControl : public scene::Behaviour {
 public:
  void start() override;
  void physicsStep() override;
  void onDisabled() override;

  DriveTuning tuning;

 protected:
  explicit DriveControl(const DriveTuning& defaults) : tuning(defaults) {}

 private:
  physics::RaycastVehicle* wheels_ = nullptr;
  AIVehicle* ai_ = nullptr;
};

}  // namespace hw::city
