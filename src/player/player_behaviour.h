#pragma once
// The goat's body. This holds the fields other behaviours share (life, flight flags, the
// camera, the camera behaviour, the ragdoll switch) and the two shared operations.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "player/camera_behaviour.h"
#include "player/ragdoll_helper.h"

namespace hw::player {

class PlayerBehaviour : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PlayerBehaviour";
  static void describe(scene::ClassBuilder<PlayerBehaviour>& c);

  /// dead := true; life := 0; starts a ragdoll when the body is animated.
  void Die();
  /// Starts a ragdoll when animated, ends it otherwise; does nothing while the hips bone
  /// moves faster than 1 unit per second.
  void ToggleRagdoll();

  float life = 100.0f;   // the game ends at 0 or less (decided by the HUD on life alone)
  bool dead = false;     // set by Die only
  bool flynow = false;   // jet flight in its powered phase
  bool flyend = false;   // a jet flight is under way (powered or gliding)
  scene::ObjectRef cam;                                 // the camera object
  scene::ComponentRef<CameraBehaviour> cameraBehaviour;  // on the goat's own object
  scene::ComponentRef<RagdollHelper> ragdollh;
  scene::ObjectRef hips;  // the ragdoll's hips bone, whose speed gates ToggleRagdoll

 private:
  void startRagdoll();
  void endRagdoll();
};

}  // namespace hw::player
