#include "player/player_behaviour.h"

#include "platform/scene/class_builder.h"

#include "platform/physics/physics_body.h"

namespace hw::player {

void PlayerBehaviour::describe(scene::ClassBuilder<PlayerBehaviour>& c) {
  c.field("life", &PlayerBehaviour::life)
      .field("dead", &PlayerBehaviour::dead)
      .field("flynow", &PlayerBehaviour::flynow)
      .field("flyend", &PlayerBehaviour::flyend)
      .field("cam", &PlayerBehaviour::cam)
      .field("cameraBehaviour", &PlayerBehaviour::cameraBehaviour)
      .field("ragdollh", &PlayerBehaviour::ragdollh)
      .field("hips", &PlayerBehaviour::hips)
      .operation("Die", &PlayerBehaviour::Die)
      .operation("ToggleRagdoll", &PlayerBehaviour::ToggleRagdoll);
}

void PlayerBehaviour::Die() {
  dead = true;
  life = 0.0f;
  if (ragdollh && ragdollh->state == RagdollHelper::RagdollState::animated) startRagdoll();
}

void PlayerBehaviour::ToggleRagdoll() {
  if (!ragdollh) return;
  // A body still flying about would snap back mid-air: wait until the hips settle.
  if (hips) {
    if (auto* body = hips->component<physics::PhysicsBody>(); body && glm::length(body->velocity()) > 1.0f) return;
  }
  if (ragdollh->state == RagdollHelper::RagdollState::animated)
    startRagdoll();
  else
    endRagdoll();
}

void PlayerBehaviour::startRagdoll() { ragdollh->state = RagdollHelper::RagdollState::ragdolled; }
void PlayerBehaviour::endRagdoll() { ragdollh->state = RagdollHelper::RagdollState::blendToAnim; }

}  // namespace hw::player
