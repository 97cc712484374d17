/*
 * Moves a pedestrian along its own facing and picks the animation by distance to the goat. The
 * goat is looked up once at start; without it the frame step does nothing.
 */
#include "police/enemy_run.h"

#include "platform/scene/class_builder.h"

#include "platform/physics/physics_body.h"
#include "police/police_common.h"

namespace hw::police {

void EnemyRun::describe(scene::ClassBuilder<EnemyRun>& c) {
  c.field("Player", &EnemyRun::Player)
      .field("run_Speed", &EnemyRun::run_Speed)
      .field("val", &EnemyRun::val)
      .field("rb", &EnemyRun::rb);
}

void EnemyRun::start() {
  Player = findGoat(object());
  playState(&object(), "HumanoidWalk");
  moveForward(object(), deltaTime(), run_Speed);
  if (scene::SceneObject* g = Player.get()) rb = g->component<physics::PhysicsBody>();
}

void EnemyRun::frameStep() {
  scene::SceneObject* target = Player.get();
  if (!target) return;
  const float d = math::distance(object().position(), target->position());
  val = d;
  // Between the two limits neither branch runs: at 20 m, for example, this step changes neither
  // the position nor the animation.
  if (d <= kRunDistance) {
    moveForward(object(), deltaTime(), run_Speed);
    playState(&object(), "HumanoidRun");
  } else if (d >= kWalkDistance) {
    playState(&object(), "HumanoidWalk");
    moveForward(object(), deltaTime(), run_Speed);
  }
}

}  // namespace hw::police
