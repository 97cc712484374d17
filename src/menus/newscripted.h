#pragma once
// A button holder that does nothing.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::menus {

class newscripted : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "newscripted";
  static void describe(scene::ClassBuilder<newscripted>&) {}
};

}  // namespace hw::menus
