/*
 * Carries a shell from launch to explosion. start() finds the body that push() drives, either once
 * there or in each physics step, depending on addForce. The first contact hands over to blast(),
 * which applies damage and force around the shell before it spawns the effect, frees the trail and
 * destroys the shell.
 */
#include "police/projectile_base.h"

#include "platform/scene/class_builder.h"

#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_runtime.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"

namespace hw::police {

void ProjectileBase::describe(scene::ClassBuilder<ProjectileBase>& c) {
  c.field("force", &ProjectileBase::force)
      .field("addForce", &ProjectileBase::addForce)
      .field("rb", &ProjectileBase::rb)
      .field("damage", &ProjectileBase::damage)
      .field("explosionForce", &ProjectileBase::explosionForce)
      .field("explosionRadius", &ProjectileBase::explosionRadius)
      .field("particle", &ProjectileBase::particle)
      .field("trail", &ProjectileBase::trail);
}

void ProjectileBase::push() {
  if (physics::PhysicsBody* body = rb.get())
    body->addForce(object().forward() * force, physics::ForceMode::Acceleration);
}

void ProjectileBase::start() {
  rb = object().component<physics::PhysicsBody>();
  if (addForce == DoForce::AtStart) push();
}

void ProjectileBase::physicsStep() {
  if (addForce == DoForce::InFixedUpdate) push();
}

void ProjectileBase::contactEnter(const scene::Contact&) {
  if (exploded_) return;
  exploded_ = true;
  blast();
}

void ProjectileBase::blast() {
  const math::Vec3 centre = object().position();
  // Without a physics world nobody is hurt or thrown, but the effect, the trail and the shell's
  // removal still follow.
  if (const auto* world = runtime().service<physics::PhysicsWorld>()) {
    for (physics::CollisionShape* shape : world->overlapSphere(centre, explosionRadius)) {
      scene::SceneObject& hitObject = shape->object();
      auto* body = hitObject.component<physics::PhysicsBody>();
      if (!body) continue;
      if (auto* goat = hitObject.component<player::PlayerBehaviour>()) {
        const float dist = math::distance(centre, hitObject.position());
        if (!goat->dead) {
          // With the default damage of 70, a goat 10 metres away loses 7 life and one 2 metres
          // away loses 35.
          goat->life -= damage / dist;
          if (goat->life <= 0.0f) goat->Die();
        }
        // This stands outside the dead check, so a dead goat that is still animated goes down too;
        // the state test keeps a goat in any other state from being toggled.
        const player::RagdollHelper* ragdoll = goat->ragdollh.get();
        if (ragdoll && ragdoll->state == player::RagdollHelper::RagdollState::animated) goat->ToggleRagdoll();
      }
      body->addExplosionForce(explosionForce, centre, explosionRadius, 0.0f, physics::ForceMode::Force);
    }
  }
  if (scene::SceneObject* effect = particle.get()) spawn(effect, centre, math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Detached before the shell is destroyed, so that the trail does not go with it.
  if (scene::SceneObject* t = trail.get()) t->setParent(nullptr, true);
  destroy(&object());
}

}  // namespace hw::police
