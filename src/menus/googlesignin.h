#pragma once
// The sign-in button's holder; the button does nothing.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::menus {

class googlesignin : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "googlesignin";
  static void describe(scene::ClassBuilder<googlesignin>& c);

  void googlesigninbutton() {}
};

}  // namespace hw::menus
