#pragma once
// An agent that walks its object to a destination. On a navigation mesh (NavMeshService with a
// mesh) it is a DetourCrowd agent: its path follows the mesh over the areas in `areaMask`, and
// it steers around the other agents. Without a mesh its path is the straight line to the
// destination: planned on the frame step after setDestination(), walked at `speed`.
// Either way it stops `stoppingDistance` short of the end.
//
// With updatePosition off the agent only steers: desiredVelocity says where it would go, and
// something else (a CharacterMotor) moves the object; the path follows the object.

#include "platform/nav/nav_area.h"
#include "platform/scene/behaviour.h"

#include <utility>
#include <vector>

namespace hw::nav {

class NavMeshService;
class Crowd;

class NavAgent : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "NavAgent";
  static void describe(scene::ClassBuilder<NavAgent>& c);

  float speed = 3.5f;             // metres per second, 0 or more
  float angularSpeed = 120.0f;    // degrees per second it turns to face its way
  float stoppingDistance = 0.0f;  // metres short of the destination it stops
  bool updatePosition = true;     // moves its object; off: only desiredVelocity
  bool updateRotation = true;     // turns its object to face the way it walks
  float acceleration = 8.0f;      // metres per second squared (on a mesh)
  float radius = 0.3f;            // metres other agents keep away (on a mesh)
  float height = 1.8f;            // metres (on a mesh)
  int areaMask = static_cast<int>(areaBit(Area::Sidewalk) | areaBit(Area::Crossing));  // areas it walks
  /// Set from code: kept in the crowd updated every frame wherever the camera is, for a person
  /// whose every step a rule of the game reads.
  bool alwaysNear = false;

  /// Sets where to go; false (logged) while the agent is off, when the point is not finite, or
  /// (on a mesh) when no walkable area of its mask lies near the point.
  bool setDestination(const math::Vec3& point);
  const math::Vec3& destination() const { return destination_; }
  /// Forgets the destination: the agent stands.
  void resetPath();
  bool hasPath() const { return hasPath_ && !pathPending_; }
  /// From setDestination() until a path is planned.
  bool pathPending() const { return pathPending_; }
  /// Metres left to the destination along the path (to the reachable point nearest it when
  /// the path is partial); 0 without one.
  float remainingDistance() const;
  /// remainingDistance() > d, answered from the crowd's next corners when they alone are
  /// longer than d, which spares a walk along the whole path.
  bool remainingExceeds(float d) const;
  /// Velocity it wants this frame (metres per second); zero when stopped, arrived or off.
  math::Vec3 desiredVelocity() const;
  /// Arrived: a path, and no more than stoppingDistance left.
  bool arrived() const;
  /// Stops walking while keeping the destination.
  void setStopped(bool stopped);
  bool isStopped() const { return stopped_; }
  /// Moves the object there at once, dropping the path.
  void warp(const math::Vec3& position);
  /// True while a crowd of the navigation mesh moves this agent and it stands on the mesh.
  bool isOnNavMesh() const;
  /// True while it is far enough to walk its own path, at the heights of that path's corners.
  bool walksAlone() const { return crowd_ == 2; }
  /// Call after changing speed, acceleration, radius, height or areaMask at run time.
  void refresh();

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;
  void frameStep() override;

 private:
  friend class NavMeshService;
  friend class Crowd;

  static constexpr float kArrivalSlack = 1e-3f;       // metres, straight-line walking
  static constexpr float kCrowdArrivalSlack = 0.05f;  // metres; a crowd agent slows as it nears the end
  static constexpr const char* kQuietNote = " (not logged again for this agent until it finds a way)";
  /// True the first time a destination or path fails since the agent last found a way: the
  /// one failure worth a warning.
  bool firstFailure() { return !std::exchange(quiet_, true); }

  void faceAlong(const math::Vec3& velocity, float dt);
  bool inCrowd() const { return crowd_ >= 0; }

  math::Vec3 destination_{0.0f};
  bool hasPath_ = false;
  bool pathPending_ = false;
  bool stopped_ = false;
  // Warned that a destination or path failed: a person off its area asks again every frame, so
  // the warning is not repeated until it finds a way.
  bool quiet_ = false;

  // Crowd state, kept by NavMeshService.
  NavMeshService* service_ = nullptr;
  int crowd_ = -1;  // 0 near, 1 middle, 2 walking its own path (no crowd slot), -1 none
  int slot_ = -1;
  std::vector<math::Vec3> walk_;  // crowd 2: the path's corners, start first
  size_t walkAt_ = 0;             // crowd 2: the corner it walks to
  bool walkOnMesh_ = false;       // crowd 2: it stood on the mesh when it left the crowds
  bool walkComplete_ = false;     // crowd 2: walk_ ends at the destination, not where the search stopped
  bool arrived_ = false;
  bool rareBody_ = false;         // its physics body is pushed rarely (a far walker, far off)
  math::Vec3 velocity_{0.0f};    // desired velocity after avoidance, as of its crowd's last update
  math::Vec3 placedAt_{0.0f};    // where the crowd last put (or found) the object
  math::Vec3 arrivedEnd_{0.0f};  // the end of the path it arrived at
  mutable float remaining_ = 0.0f;
  mutable bool remainingKnown_ = false;
  float remainingAtLeast_ = -1.0f;  // this frame's length of the crowd's next corners; below 0: none
};

}  // namespace hw::nav
