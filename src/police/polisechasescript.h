#pragma once
// The police car's chase. It drives the car straight at the goat (fast while far, slow when
// near), stops it short, has the officer climb out through the animated door, and hands the
// officer over to its shooter when the officer's animation reaches "CloseDoorCar". The car is
// moved by setting its position: it follows no path and pushes with no force.

#include "platform/scene/behaviour.h"
#include "platform/graphics/particle_burst.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::physics {
class PhysicsBody;
}

namespace hw::police {

class polisechasescript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "polisechasescript";
  static void describe(scene::ClassBuilder<polisechasescript>& c);

  static constexpr float kFarDistance = 20.0f;   // at or beyond: fast
  static constexpr float kNearDistance = 10.0f;  // at or beyond: slow; below: stands
  static constexpr float kGetOutDistance = 5.0f; // the get-out starts at or beyond this, below near
  static constexpr float kFastSpeed = 15.0f;     // units per second
  static constexpr float kSlowSpeed = 5.0f;
  static constexpr float kOfficerSpeed = 3.0f;     // the officer's slide to the driver marker
  static constexpr float kTurnDegrees = 250.0f;    // per second, officer and door
  static constexpr float kDoorOpenDegrees = 45.0f; // about the door's up axis

  void onCreated() override;
  void frameStep() override;

  /// Plays "GetOutCar" on the officer's animation controller.
  void intoit();

  scene::ObjectRef player;  // the first object tagged "Player", found when created
  scene::ObjectRef driver;  // marker the officer slides to while getting out
  scene::ObjectRef police;  // the officer riding in the car
  scene::ObjectRef door;
  std::vector<scene::ObjectRef> wheels;  // scene data, not read
  scene::ComponentRef<graphics::ParticleBurst> smoke;  // scene data, not read
  scene::ComponentRef<graphics::ParticleBurst> fire;   // scene data, not read
  scene::ComponentRef<polisechasescript> pol;  // scene data, not read
  bool destroyed = false;                // not read
  bool rotate = false;  // set by the goat's knock-down: the car's body loses every constraint
  int ik = 0;           // not read
  int nofollow = 0;     // 1 once the officer is in "GetOutCar": the car never chases again
  int ink = 0;          // 1 once the get-out was started

 private:
  void releaseOfficer();
  void chase(physics::PhysicsBody* body, float dt);
  void getOut(scene::SceneObject& officer, float dt);
  void closeDoor(float dt);
  // The road from the wave to the shots is what a bug report about the police wants to see.
  void traceEvent(const char* event, const math::Vec3& where) const;
};

}  // namespace hw::police
