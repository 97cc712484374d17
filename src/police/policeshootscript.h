#pragma once
// The officer on foot. Switched on when it steps out of its car; from then on it faces the goat
// and, once a second, takes 1 life from it while it stands within 5 units. A shot is a distance
// test only, so nothing between officer and goat stops it.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::police {

class policeshootscript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "policeshootscript";
  static void describe(scene::ClassBuilder<policeshootscript>& c);

  static constexpr float kShotRange = 5.0f;     // metres; a goat at exactly this distance is safe
  static constexpr float kShotInterval = 1.0f;  // seconds between shot steps
  static constexpr float kShotDamage = 1.0f;    // life per hit

  void start() override;
  void frameStep() override;
  void contactEnter(const scene::Contact& contact) override;

  /// One shot step; re-schedules itself while the goat lives and the officer can walk.
  void shoot();

  scene::ObjectRef pl;                   // the goat, found by the tag "Player" at start
  scene::ObjectRef wapons;               // scene data, not read
  scene::ObjectRef policeragdollobject;  // the ragdoll left when a vehicle runs the officer over
  scene::ObjectRef policeragdoll;        // template of that ragdoll
  float val = 0.0f;                      // not read
};

}  // namespace hw::police
