#pragma once
// A pedestrian who, once the goat comes within 5 units, leaves its navigation for good, draws
// its weapon and charges; touching the goat pushes the goat's body.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::physics {
class PhysicsBody;
}

namespace hw::police {

class EnemyAttack : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EnemyAttack";
  static void describe(scene::ClassBuilder<EnemyAttack>& c);

  static constexpr float kChargeDistance = 5.0f;  // metres; at or within it the charge begins
  static constexpr float kDriftRate = 0.1f;       // per second, lerp fraction toward the goat while far
  static constexpr float kPush = 20.0f;           // newtons along world back for one physics step

  void start() override;
  void frameStep() override;
  void triggerEnter(physics::CollisionShape& other) override;

  scene::ObjectRef Player;                       // the goat, by tag at start
  scene::ObjectRef bat;                          // the weapon, hidden until the charge
  float Attack_Speed = 1.5f;                     // metres per second, and turning rate per second
  float val = 0.0f;                              // last distance to the goat, metres; not read
  scene::ComponentRef<physics::PhysicsBody> rb;  // the goat's body, pushed on touch
};

}  // namespace hw::police
