#pragma once
// A pedestrian who runs along its facing when the goat is near and walks along it when the
// goat is far; it never turns.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::physics {
class PhysicsBody;
}

namespace hw::police {

class EnemyRun : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EnemyRun";
  static void describe(scene::ClassBuilder<EnemyRun>& c);

  static constexpr float kRunDistance = 5.0f;    // metres; at or within it the pedestrian runs
  static constexpr float kWalkDistance = 50.0f;  // metres; at or beyond it the pedestrian walks

  void start() override;
  void frameStep() override;

  scene::ObjectRef Player;                       // the goat, by tag at start
  float run_Speed = 1.0f;                        // metres per second, running and walking
  float val = 0.0f;                              // last distance to the goat, metres; not read
  scene::ComponentRef<physics::PhysicsBody> rb;  // the goat's body; not read
};

}  // namespace hw::police
