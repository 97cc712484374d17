/*
 * Runs the police car's arrival as a chain led by the officer's animation state. While the car is
 * tagged "policeai", frameStep() steers it until the goat is in the stopping band, then intoit()
 * asks for "GetOutCar". Once that state is seen, nofollow ends the chase while officer and door
 * move; "CloseDoorCar" then frees the officer and shuts the door. ink keeps the chase from
 * starting the get-out twice, and rotate strips the body's constraints at whatever stage it is
 * set.
 */
#include "police/polisechasescript.h"

#include "platform/scene/class_builder.h"

#include "platform/animation/animation_controller.h"
#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"
#include "police/police_common.h"
#include "police/policeshootscript.h"

#include <nlohmann/json.hpp>

namespace hw::police {

void polisechasescript::describe(scene::ClassBuilder<polisechasescript>& c) {
  c.field("player", &polisechasescript::player)
      .field("driver", &polisechasescript::driver)
      .field("police", &polisechasescript::police)
      .field("door", &polisechasescript::door)
      .field("wheels", &polisechasescript::wheels)
      .field("smoke", &polisechasescript::smoke)
      .field("fire", &polisechasescript::fire)
      .field("pol", &polisechasescript::pol)
      .field("destroyed", &polisechasescript::destroyed)
      .field("rotate", &polisechasescript::rotate)
      .field("ik", &polisechasescript::ik)
      .field("nofollow", &polisechasescript::nofollow)
      .field("ink", &polisechasescript::ink)
      .operation("intoit", &polisechasescript::intoit);
}

void polisechasescript::onCreated() { player = findGoat(object()); }

namespace {

// False for a null officer or one without a controller, so callers need no checks of their own.
bool inState(const scene::SceneObject* officer, std::string_view state) {
  const auto* anim = officer ? officer->component<animation::AnimationController>() : nullptr;
  return anim && anim->isInState(state);
}

}  // namespace

void polisechasescript::frameStep() {
  const float dt = deltaTime();
  scene::SceneObject& car = object();
  auto* body = car.component<physics::PhysicsBody>();

  // 1. Release of the officer.
  if (scene::SceneObject* officer = police.get(); officer && inState(officer, "CloseDoorCar")) {
    if (auto* shooter = officer->component<policeshootscript>()) shooter->setEnabled(true);
    if (auto* anim = officer->component<animation::AnimationController>()) anim->setEnabled(true);
    // Detaching clears the parent, so later frames in this state skip the block and "officer_out"
    // is not traced again.
    if (officer->parent()) {
      officer->setParent(nullptr);
      traceEvent("officer_out", officer->position());
    }
  }

  // 2. Chase.
  if (car.hasTag("policeai") && nofollow == 0) {
    if (scene::SceneObject* goat = player.get()) {
      const math::Vec3 target = goat->position();
      car.lookAt(target);
      const float d = math::distance(car.position(), target);
      // With the goat 25 units away the car moves at 15 per second, with 12 units left at 5 per
      // second, and with 7 left it starts the get-out. Below 5 it only turns to the goat, so a
      // get-out not yet started waits until the distance is back between 5 and 10.
      if (d >= kFarDistance) {
        moveForward(car, dt, kFastSpeed);
      } else if (d >= kNearDistance) {
        moveForward(car, dt, kSlowSpeed);
      } else if (d >= kGetOutDistance && ink == 0) {
        ink = 1;
        traceEvent("police_car_stops", car.position());
        intoit();
        if (body) {
          body->setFreezePosition(math::Vec3(0.0f, 0.0f, 1.0f));
          body->setFreezeRotation(math::Vec3(0.0f));
        }
      }
    }
  }

  // 3. Getting out.
  scene::SceneObject* officer = police.get();
  if (officer && inState(officer, "GetOutCar")) {
    // ink alone does not hold the car: until the animation reaches this state it still turns, and
    // drives again if the goat gets 10 or more units away.
    nofollow = 1;
    if (scene::SceneObject* marker = driver.get()) {
      officer->setPosition(math::moveTowards(officer->position(), marker->position(), kOfficerSpeed * dt));
      officer->setRotation(math::rotateTowards(officer->rotation(), marker->rotation(), kTurnDegrees * dt));
    }
    if (scene::SceneObject* d = door.get())
      d->setLocalRotation(math::rotateTowards(d->localRotation(), math::fromEuler(math::Vec3(0.0f, kDoorOpenDegrees, 0.0f)),
                                              kTurnDegrees * dt));
  }

  // 4. Closing the door.
  if (officer && inState(officer, "CloseDoorCar")) {
    if (scene::SceneObject* d = door.get())
      d->setLocalRotation(math::rotateTowards(d->localRotation(), math::kIdentity, kTurnDegrees * dt));
  }

  // 5. Taken by the goat's attack: nothing holds the body any more.
  if (rotate && body) {
    // Comes after the chase step, so it overrides constraints set there in the same frame.
    body->setFreezePosition(math::Vec3(0.0f));
    body->setFreezeRotation(math::Vec3(0.0f));
  }
}

// goatDistance is measured from where, not from the car, and is -1 without a goat, a value no real
// distance can have.
void polisechasescript::traceEvent(const char* event, const math::Vec3& where) const {
  log::Trace& trace = runtime().trace();
  if (!trace.isOpen()) return;
  const scene::SceneObject* goat = player.get();
  trace.emit(event, {{"object", object().path()},
                     {"position", {where.x, where.y, where.z}},
                     {"goatDistance", goat ? math::distance(where, goat->position()) : -1.0f}});
}

void polisechasescript::intoit() { playState(police.get(), "GetOutCar"); }

}  // namespace hw::police
