/*
 * Drives a walking attacker by its distance to the goat. start() looks up the goat and its model,
 * then frameStep() picks between approaching, strike() and walking straight on. strike() limits
 * the damage with hey, which a delayed HeyCheck() clears. Contact with a vehicle takes a tagged
 * attacker out through fall(), which puts a ragdoll in its place.
 */
#include "police/rotate_round.h"

#include "common/target_tags.h"
#include "platform/scene/class_builder.h"

#include "platform/animation/animation_controller.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"
#include "common/goat_rig.h"
#include "player/player_behaviour.h"  // the scene-set pbb field
#include "police/police_common.h"

namespace hw::police {

void Rotate_Round::describe(scene::ClassBuilder<Rotate_Round>& c) {
  c.field("Player", &Rotate_Round::Player)
      .field("goat", &Rotate_Round::goat)
      .field("pbb", &Rotate_Round::pbb)
      .field("Attack_Speed", &Rotate_Round::Attack_Speed)
      .field("val", &Rotate_Round::val)
      .field("active", &Rotate_Round::active)
      .field("ragdollobject", &Rotate_Round::ragdollobject)
      .field("ragdoll", &Rotate_Round::ragdoll)
      .field("rb", &Rotate_Round::rb)
      .field("hey", &Rotate_Round::hey)
      .operation("HeyCheck", &Rotate_Round::HeyCheck);
}

void Rotate_Round::start() {
  goat = runtime().findByName("Animator");
  Player = findGoat(object());
  playState(&object(), "HumanoidWalk");
  moveForward(object(), deltaTime(), Attack_Speed);
  if (scene::SceneObject* g = Player.get()) rb = g->component<physics::PhysicsBody>();
}

void Rotate_Round::HeyCheck() { hey = false; }

void Rotate_Round::frameStep() {
  scene::SceneObject* target = Player.get();
  if (!target) return;  // no goat in this scene: nobody to walk at
  scene::SceneObject& self = object();
  const bool goatDead = hudSaysDead(runtime());
  // At 4 metres it faces the goat and walks; at 2 metres it neither turns nor strikes but walks on
  // along its current heading. A dead goat fails both distance tests, so the attacker then walks
  // straight on at any range.
  if (math::distance(target->position(), self.position()) > kApproachDistance && !goatDead) {
    self.lookAt(target->position());
    playState(&self, "HumanoidWalk");
    moveForward(self, deltaTime(), Attack_Speed);
    return;
  }
  if (math::distance(target->position(), self.position()) <= kStrikeDistance && !goatDead) {
    strike(*target);
    return;
  }
  playState(&self, "HumanoidWalk");
  moveForward(self, deltaTime(), Attack_Speed);
  active = true;
}

void Rotate_Round::strike(scene::SceneObject& target) {
  turnToward(object(), target.position(), Attack_Speed, deltaTime());
  playState(&object(), "attack");
  if (!hey) {
    // Set before the life check, so the cooldown runs even when the goat has no life left to lose.
    // A strike at second 0 allows the next one from about second 1.1.
    hey = true;
    if (auto* body = target.component<common::GoatBody>(); body && body->life > 0.0f) body->life -= 1.0f;
    callLater("HeyCheck", kStrikeCooldown);
  }
  const auto* input = target.component<common::GoatStick>();
  const float x = input ? input->xAxis : 0.0f;
  const float y = input ? input->yAxis : 0.0f;
  // A missing stick reads as 0 on both axes and counts as standing, as does x 0.05 with y -0.05; x
  // 0.2 counts as moving.
  const bool standing = x < kStillAxis && y < kStillAxis && x > -kStillAxis && y > -kStillAxis;
  const scene::SceneObject* modelObject = goat.get();
  auto* model = modelObject ? modelObject->component<animation::AnimationController>() : nullptr;
  const bool attacking = model && model->currentState(0) == "attack";
  auto* camera = target.component<common::GoatCamera>();
  if (standing && !attacking) {
    if (model) model->play("react");
    if (camera) camera->maxDistance = kFlinchCamera;
  } else if (camera) {
    camera->maxDistance = kStrikeCamera;
  }
}

void Rotate_Round::fall(size_t templateIndex) {
  scene::SceneObject& self = object();
  // The attacker leaves play even when the index is past the template list or the entry is empty;
  // no ragdoll appears then.
  self.setActive(false);
  scene::SceneObject* source = templateIndex < ragdoll.size() ? ragdoll[templateIndex].get() : nullptr;
  if (source) ragdollobject = spawn(source, self.position() + math::Vec3(0.0f, 1.0f, 0.0f), self.rotation());
}

void Rotate_Round::contactEnter(const scene::Contact& contact) {
  const scene::SceneObject* other = contact.other.get();
  if (!other) return;
  if (other->hasTag(common::kTagPlayer)) {
    val = 6.0f;
    return;
  }
  const std::string& t = other->tag();
  if (t != "MovingVehicle" && t != "yellow" && t != "black" && t != "red") return;
  if (object().hasTag("2")) {
    fall(0);
  } else if (object().hasTag("5")) {
    fall(1);
    // Comes after fall(), which still reads this object's position and rotation. An attacker
    // tagged "2" is only deactivated.
    destroy(&object());
  }
}

}  // namespace hw::police
