#pragma once
// A trigger volume that says in the debug log, by its own tag, that something is inside it.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::police {

class LocationIndicator : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "LocationIndicator";
  static void describe(scene::ClassBuilder<LocationIndicator>& c);

  void triggerStay(physics::CollisionShape& other) override;
};

}  // namespace hw::police
