/*
 * Steers a pedestrian by its distance to the goat, measured anew each frame. Far away it walks and
 * drifts closer; near, it shows the weapon, gives up its own navigation and charges. The goat and
 * its body are looked up once at start, and without a goat the frame step does nothing.
 */
#include "police/enemy_attack.h"

#include "common/target_tags.h"
#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "police/police_common.h"

namespace hw::police {

void EnemyAttack::describe(scene::ClassBuilder<EnemyAttack>& c) {
  c.field("Player", &EnemyAttack::Player)
      .field("bat", &EnemyAttack::bat)
      .field("Attack_Speed", &EnemyAttack::Attack_Speed)
      .field("val", &EnemyAttack::val)
      .field("rb", &EnemyAttack::rb);
}

void EnemyAttack::start() {
  if (scene::SceneObject* weapon = bat.get()) weapon->setActive(false);
  Player = findGoat(object());
  playState(&object(), "HumanoidWalk");
  if (scene::SceneObject* g = Player.get()) rb = g->component<physics::PhysicsBody>();
}

void EnemyAttack::frameStep() {
  scene::SceneObject* target = Player.get();
  if (!target) return;
  scene::SceneObject& self = object();
  const float d = math::distance(self.position(), target->position());
  val = d;
  if (d <= kChargeDistance) {
    log::debug("hjkhjhkj");
    if (scene::SceneObject* weapon = bat.get()) weapon->setActive(true);
    // The controller and the navigation agent could also move the character, so both go off before
    // the charge does. The far branch does not switch them on again.
    setPedestrianControllersEnabled(self, false);
    if (auto* agent = self.component<nav::NavAgent>()) agent->setEnabled(false);
    // Turning comes first, so the step that follows already uses the new facing.
    turnToward(self, target->position(), Attack_Speed, deltaTime());
    moveForward(self, deltaTime(), Attack_Speed);
    playState(&self, "attack");
  } else {
    playState(&self, "HumanoidWalk");
    // Covers a share of the remaining gap: with a frame of 0.02 s the share is 0.002, so from 20 m
    // away it moves 0.04 m.
    self.setPosition(math::lerp(self.position(), target->position(), kDriftRate * deltaTime()));
  }
}

void EnemyAttack::triggerEnter(physics::CollisionShape& other) {
  const physics::PhysicsBody* otherBody = other.body();
  const scene::SceneObject& entering = otherBody ? otherBody->object() : other.object();
  if (!entering.hasTag(common::kTagPlayer)) return;
  log::info("can addforce");
  if (physics::PhysicsBody* body = rb.get()) body->addForce({0.0f, 0.0f, -kPush}, physics::ForceMode::Force);
}

}  // namespace hw::police
