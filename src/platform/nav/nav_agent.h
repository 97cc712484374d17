#pragma once
// An agent that walks its object to a destination. Until the navigation mesh is in, the path
// is the straight line to the destination: planned on the frame step after setDestination(),
// walked at `speed`, stopping `stoppingDistance` short of the end.
//
// With updatePosition off the agent only steers: desiredVelocity says where it would go, and
// something else (a CharacterMotor) moves the object; the path follows the object.

#include "platform/scene/behaviour.h"

namespace hw::nav {

class NavAgent : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "NavAgent";
  static void describe(scene::ClassBuilder<NavAgent>& c);

  float speed = 3.5f;              // metres per second, 0 or more
  float angularSpeed = 120.0f;     // degrees per second it turns to face its way
  float stoppingDistance = 0.0f;   // metres short of the destination it stops
  bool updatePosition = true;      // moves its object; off: only desiredVelocity
  bool updateRotation = true;      // turns its object to face the way it walks

  /// Sets where to go; false (logged) while the agent is off or the point is not finite.
  bool setDestination(const math::Vec3& point);
  const math::Vec3& destination() const { return destination_; }
  /// Forgets the destination: the agent stands.
  void resetPath();
  bool hasPath() const { return hasPath_ && !pathPending_; }
  /// Set by setDestination() until the next frame step plans the path.
  bool pathPending() const { return pathPending_; }
  /// Metres left to the destination along the path; 0 without one.
  float remainingDistance() const;
  /// Velocity it wants this frame (metres per second); zero when stopped, arrived or off.
  math::Vec3 desiredVelocity() const;
  /// Arrived: a path, and no more than stoppingDistance left.
  bool arrived() const { return hasPath() && remainingDistance() <= stoppingDistance + kArrivalSlack; }
  /// Stops walking while keeping the destination.
  void setStopped(bool stopped) { stopped_ = stopped; }
  bool isStopped() const { return stopped_; }
  /// Moves the object there at once, dropping the path.
  void warp(const math::Vec3& position);

  void frameStep() override;

 private:
  static constexpr float kArrivalSlack = 1e-3f;  // metres

  math::Vec3 destination_{0.0f};
  bool hasPath_ = false;
  bool pathPending_ = false;
  bool stopped_ = false;
};

}  // namespace hw::nav
