#pragma once
// The attacker the police waves bring: walks up to the goat, strikes it at most once every
// 1.1 seconds, makes a standing goat flinch, and falls as a ragdoll when a vehicle hits it.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::physics {
class PhysicsBody;
}
namespace hw::player {
class PlayerBehaviour;
}

namespace hw::police {

class Rotate_Round : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Rotate_Round";
  static void describe(scene::ClassBuilder<Rotate_Round>& c);

  static constexpr float kApproachDistance = 3.0f;  // metres; beyond it the attacker walks at the goat
  static constexpr float kStrikeDistance = 1.5f;    // metres; within it the attacker strikes
  static constexpr float kStrikeCooldown = 1.1f;    // seconds between strikes
  static constexpr float kStillAxis = 0.1f;         // input below this on both axes: the goat stands
  static constexpr float kFlinchCamera = 4.0f;      // metres, camera limit while a standing goat flinches
  static constexpr float kStrikeCamera = 1.5f;      // metres, camera limit otherwise while struck

  void start() override;
  void frameStep() override;
  void contactEnter(const scene::Contact& contact) override;

  void HeyCheck();

  scene::ObjectRef Player;                           // the goat, by tag at start
  scene::ObjectRef goat;                             // the goat's model, the object named "Animator"
  scene::ComponentRef<player::PlayerBehaviour> pbb;  // not set or read
  float Attack_Speed = 1.5f;                         // metres per second, and turning rate per second
  float val = 0.0f;                                  // 6 after touching the goat; not read
  bool active = false;                               // walking in the middle band; not read
  scene::ObjectRef ragdollobject;                    // left when a vehicle hits it
  std::vector<scene::ObjectRef> ragdoll;             // templates: 0 for tag "2", 1 for tag "5"
  scene::ComponentRef<physics::PhysicsBody> rb;      // the goat's body; not read
  bool hey = false;                                  // strike cooldown

 private:
  void strike(scene::SceneObject& target);
  void fall(size_t templateIndex);
};

}  // namespace hw::police
