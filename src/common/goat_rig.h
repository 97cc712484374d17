#pragma once
// The goat rig's narrow contract: the fields of the goat's behaviours that the rope, the police,
// the city and the HUD read and write. Each owner derives from its part here (PlayerBehaviour
// from GoatBody, CameraBehaviour from GoatCamera, Controller from GoatStick, ropethrowscript from
// GoatRope), so a user needs this header, not the owner's. Reads and writes are plain field
// accesses on the main thread; nothing is notified.

#include "platform/physics/hit_record.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object_ref.h"

#include <string_view>

namespace hw::animation {
class AnimationController;
}

namespace hw::common {

/// What others read and write on the goat's body.
class GoatBody : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PlayerBehaviour";

  /// dead := true; life := 0; starts a ragdoll when the body is animated.
  virtual void Die() = 0;
  /// Starts a ragdoll when animated, ends it otherwise; does nothing while the hips bone moves
  /// faster than 1 unit per second.
  virtual void ToggleRagdoll() = 0;

  float life = 100.0f;  // the game ends at 0 or less (decided by the HUD on life alone)
  bool dead = false;    // set by Die only: a life driven to 0 by a subtraction leaves it false
  bool flynow = false;  // jet flight in its powered phase
  bool flyend = false;  // a jet flight is under way (powered or gliding)
  scene::ObjectRef cam;  // the camera object
  scene::ComponentRef<animation::AnimationController> playerAnimator;  // off while a ragdoll
};

/// The camera's distance behind its pivot, which several behaviours set.
class GoatCamera : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "CameraBehaviour";
  float maxDistance = 4.0f;  // every writer sets an absolute value; the last before the camera's step wins
};

/// The movement stick of this frame.
class GoatStick : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Controller";
  float xAxis = 0.0f;  // -1..1, right positive
  float yAxis = 0.0f;  // -1..1, forward positive
};

/// What the body and the traffic read of the rope controller on the goat.
class GoatRope : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ropethrowscript";
  bool lookonce = false;        // true for 0.2 s after each rope shot
  bool pullnear = false;        // a pull towards the goat is under way
  bool cancelpull = false;      // a pull is being let go
  bool ragdollcreated = false;  // a pedestrian's ragdoll copy is on the rope
  bool policeState = false;     // a police car is held
  physics::HitRecord centerHit;  // what the rope's centre ray hit last: the rope's target
};

}  // namespace hw::common
