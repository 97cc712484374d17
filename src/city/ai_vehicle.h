#pragma once
// The traffic driver of a car or bike: follows the lane graph, keeps its distance from the
// vehicle ahead and waits at red lights. It only decides: `forwardSpeed` (the speed it asks
// for) and `steer`; the drive on the same object (VehicleControl, BikeControl) turns them into
// wheel forces. The rope stops it by writing forwardSpeed := 0 (it speeds up again from there)
// and holds a bike with `pull`, which it reads and clears each frame.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::physics {
class PhysicsWorld;
}

namespace hw::city {

class TrafficLanes;

class AIVehicle : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "AIVehicle";
  static void describe(scene::ClassBuilder<AIVehicle>& c);

  void start() override;
  void frameStep() override;

  float forwardSpeed = 0.0f;                // metres per second asked of the drive
  bool pull = false;                        // held on the rope this frame: no driving of its own
  scene::ComponentRef<TrafficLanes> lanes;  // none: the first in the scene
  float cruiseSpeed = 8.0f;                 // metres per second
  float acceleration = 3.0f;                // metres per second squared
  float lookAhead = 6.0f;                   // metres along the lane it steers at
  float maxSteer = 35.0f;                   // degrees
  float followDistance = 12.0f;             // metres: the vehicle ahead is looked for this far
  float minGap = 4.0f;                      // metres kept to the vehicle ahead
  float frontOffset = 2.4f;                 // metres from the object's origin to its front
  float senseHeight = 0.7f;                 // metres above the origin the look-ahead ray runs
  int lane = -1;                            // the lane it drives; -1: the nearest at start
  bool straightOn = false;                  // at every crossing it takes the lane straight ahead (else one at random)

  /// Degrees the drive should steer, positive to the right. Written by the frame step.
  float steer = 0.0f;
  /// The speed the rules allow this frame before accelerating (for tests and the drive).
  float allowedSpeed() const { return allowed_; }
  /// Metres to the vehicle ahead, or infinity.
  float gapAhead() const { return gap_; }

 private:
  void pickNext();
  float lightLimit(float along) const;
  float followLimit();

  const TrafficLanes* lanes_ = nullptr;
  physics::PhysicsWorld* world_ = nullptr;
  int next_ = -1;
  float allowed_ = 0.0f;
  float gap_ = 0.0f;
};

}  // namespace hw::city
