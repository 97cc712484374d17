#pragma once
// A trigger volume that makes a given character play its attack when the goat enters it.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::police {

class AttackPlayerScript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "AttackPlayerScript";
  static void describe(scene::ClassBuilder<AttackPlayerScript>& c);

  void triggerEnter(physics::CollisionShape& other) override;

  scene::ObjectRef aiChar;  // the character that plays "attack"
};

}  // namespace hw::police
