/*
 * Starts the "attack" animation on another character when something tagged as the player enters
 * this volume.
 */
#include "police/attack_player_script.h"

#include "common/target_tags.h"
#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "police/police_common.h"

namespace hw::police {

void AttackPlayerScript::describe(scene::ClassBuilder<AttackPlayerScript>& c) {
  c.field("aiChar", &AttackPlayerScript::aiChar);
}

void AttackPlayerScript::triggerEnter(physics::CollisionShape& other) {
  const physics::PhysicsBody* otherBody = other.body();
  // A shape that belongs to a body is judged by the body's object, so an untagged child shape
  // still counts as its tagged owner.
  const scene::SceneObject& entering = otherBody ? otherBody->object() : other.object();
  if (!entering.hasTag(common::kTagPlayer)) return;
  log::info("hih");
  playState(aiChar.get(), "attack");
}

}  // namespace hw::police
