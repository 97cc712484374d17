#pragma once
// A car or bike drive on Bullet's raycast vehicle: the PhysicsBody on this object is the
// chassis, each wheel is a ray down from its connection point with a spring and tyre friction.
// Code sets the engine force, brake and steering; every physics step the wheels push the chassis.
// Wheel rays hit solid colliders other than the chassis's own (never triggers).

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <memory>
#include <vector>

class btRaycastVehicle;
class btRigidBody;
class btVehicleRaycaster;

namespace hw::physics {

class PhysicsBody;
class PhysicsWorld;

class RaycastVehicle : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "RaycastVehicle";
  static void describe(scene::ClassBuilder<RaycastVehicle>& c);

  RaycastVehicle();
  ~RaycastVehicle() override;

  std::vector<math::Vec3> wheels;  // connection points, metres, local to the chassis; the first steeredWheels steer
  int steeredWheels = 2;
  float wheelRadius = 0.35f;          // metres
  float suspensionRestLength = 0.3f;  // metres
  float suspensionStiffness = 20.0f;  // per unit of chassis mass
  float dampingCompression = 2.3f;
  float dampingRelaxation = 4.4f;
  float frictionSlip = 1.5f;            // tyre grip
  float rollInfluence = 0.1f;           // 0: no roll from side forces, 1: full
  float maxSuspensionForce = 60000.0f;  // newtons per wheel
  float rollingBrake = 2.0f;            // metres per second squared of braking while no engine force is set

  /// Newtons on every wheel; negative drives backwards.
  void setEngineForce(float newtons) { engineForce_ = newtons; }
  /// Braking, as the most deceleration the wheels may give (metres per second squared, 0 or more).
  void setBrake(float brake) { brake_ = std::max(0.0f, brake); }
  /// Degrees the steered wheels turn; positive turns towards the chassis's right (+X).
  void setSteering(float degrees) { steering_ = degrees; }
  float engineForce() const { return engineForce_; }
  float brake() const { return brake_; }
  float steering() const { return steering_; }

  /// Metres per second along the chassis's forward axis (negative backwards).
  float forwardSpeed() const;
  /// Wheels whose ray touched the ground at the last step.
  int wheelsOnGround() const;
  /// True once the chassis body is in the physics world and the wheels are built.
  bool ready() const { return vehicle_ != nullptr; }

  void start() override;
  void physicsStep() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  btRigidBody* findChassis();
  void build(btRigidBody& chassis);
  void drop();

  PhysicsWorld* world_ = nullptr;
  PhysicsBody* body_ = nullptr;
  std::unique_ptr<btVehicleRaycaster> raycaster_;
  std::unique_ptr<btRaycastVehicle> vehicle_;
  btRigidBody* chassis_ = nullptr;  // the chassis the vehicle was built on
  int chassisIndex_ = -1;           // its place in Bullet's object array, to see it is still the same
  float engineForce_ = 0.0f;
  float brake_ = 0.0f;
  float steering_ = 0.0f;
};

}  // namespace hw::physics
