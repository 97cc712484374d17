/*
 * Runs an officer who keeps facing the goat and takes life from it in timed steps. start() readies
 * the officer's shape, animation and body and books the first shot step; each step then books at
 * most one more, so a step that returns early ends the chain. Contact with a moving vehicle
 * switches the officer off and leaves a ragdoll in its place.
 */
#include "police/policeshootscript.h"

#include "platform/scene/class_builder.h"

#include "platform/animation/animation_controller.h"
#include "platform/audio/sound_source.h"
#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"
#include "player/player_behaviour.h"
#include "police/police_common.h"

#include <nlohmann/json.hpp>

namespace hw::police {

void policeshootscript::describe(scene::ClassBuilder<policeshootscript>& c) {
  c.field("pl", &policeshootscript::pl)
      .field("wapons", &policeshootscript::wapons)
      .field("policeragdollobject", &policeshootscript::policeragdollobject)
      .field("policeragdoll", &policeshootscript::policeragdoll)
      .field("val", &policeshootscript::val)
      .operation("shoot", &policeshootscript::shoot);
}

void policeshootscript::start() {
  pl = runtime().findByTag("Player");
  callLater("shoot", kShotInterval);
  scene::SceneObject& self = object();
  // The offset is along world z, whichever way the officer faces.
  self.setPosition(self.position() + math::Vec3(0.0f, 0.0f, 5.0f));
  if (auto* box = self.component<physics::BoxShape>()) box->setEnabled(false);
  if (auto* capsule = self.component<physics::CapsuleShape>()) capsule->setEnabled(true);
  if (auto* anim = self.component<animation::AnimationController>()) anim->setEnabled(true);
  // Comes last, so the officer already stands at its new place with the box off and the capsule on
  // when physics begins to drive the body.
  if (auto* body = self.component<physics::PhysicsBody>()) body->setKinematic(false);
}

void policeshootscript::frameStep() {
  // The goat's full position is the target, height included, so the officer tilts when the goat
  // stands higher or lower.
  if (scene::SceneObject* goat = pl.get()) object().lookAt(goat->position());
}

void policeshootscript::shoot() {
  scene::SceneObject* goat = pl.get();
  auto* body = goat ? goat->component<player::PlayerBehaviour>() : nullptr;
  if (!body) {
    // A scene without a goat body: nothing to shoot at, and nothing will appear later to aim at.
    log::warn("policeshootscript on '{}': no goat tagged \"Player\" with a PlayerBehaviour; it stops shooting",
              object().path());
    return;
  }
  // Leaving here books no further step. With life at 3, three hits bring it to 0, and a fourth
  // step would end at this line.
  if (body->life <= 0.0f) return;
  // Out of range only the hit is skipped; the booking further down is still reached, so a goat
  // that comes back can be hit again.
  if (math::distance(goat->position(), object().position()) < kShotRange) {
    if (auto* anim = object().component<animation::AnimationController>()) anim->play("shoot");
    body->life -= kShotDamage;
    // Emitted after the subtraction, so the traced life is what remains after this hit.
    if (log::Trace& trace = runtime().trace(); trace.isOpen())
      trace.emit("police_shot", {{"object", object().path()},
                                 {"position", {object().position().x, object().position().y, object().position().z}},
                                 {"goatDistance", math::distance(goat->position(), object().position())},
                                 {"life", body->life}});
    if (auto* sound = object().component<audio::SoundSource>()) sound->play();
  }
  if (hasPedestrianController(object()) && !hudSaysDead()) callLater("shoot", kShotInterval);
}

void policeshootscript::contactEnter(const scene::Contact& contact) {
  scene::SceneObject* other = contact.other.get();
  // A contact whose object is gone is ignored, as is anything not tagged as a moving vehicle.
  if (!other || !other->hasTag("MovingVehicle")) return;
  scene::SceneObject& self = object();
  // Switched off before the ragdoll appears one unit above the same spot, so the two are not
  // active together. The officer is not destroyed, and its position and rotation are still read
  // below.
  self.setActive(false);
  if (scene::SceneObject* ragdoll = policeragdoll.get())
    policeragdollobject = spawn(ragdoll, self.position() + math::Vec3(0.0f, 1.0f, 0.0f), self.rotation());
}

}  // namespace hw::police
