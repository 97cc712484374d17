#pragma once
// The way back to the first scene.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::menus {

class ReturnHome : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ReturnHome";
  static void describe(scene::ClassBuilder<ReturnHome>& c);

  /// Loads the scene at build index 0.
  void LoadScence();
};

}  // namespace hw::menus
