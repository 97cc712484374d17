#pragma once
// A self-propelled explosive shell: pushed along its forward axis, it explodes on its first
// contact, hurts and knocks down the goat within the blast radius, throws every body in the
// radius away, leaves an effect and its trail behind and removes itself.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <cstdint>

namespace hw::physics {
class PhysicsBody;
}

namespace hw::police {

enum class DoForce : int32_t { AtStart = 0, InFixedUpdate = 1 };

class ProjectileBase : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ProjectileBase";
  static void describe(scene::ClassBuilder<ProjectileBase>& c);

  void start() override;
  void physicsStep() override;
  void contactEnter(const scene::Contact& contact) override;

  float force = 2000.0f;                         // metres per second squared along the forward axis
  DoForce addForce = DoForce::AtStart;           // when the push is applied
  scene::ComponentRef<physics::PhysicsBody> rb;  // its own body, found at start
  float damage = 70.0f;                          // the goat loses damage / distance (metres)
  float explosionForce = 1000.0f;                // blast push strength
  float explosionRadius = 30.0f;                 // metres, for the search and the push
  scene::ObjectRef particle;                     // template of the explosion effect
  scene::ObjectRef trail;                        // child left in the scene at the blast

 private:
  void blast();
  void push();
  bool exploded_ = false;  // several contacts can begin in one step; the shell blows up once
};

}  // namespace hw::police
