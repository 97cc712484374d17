#pragma once
// Keeps the popup manager's object across scene loads.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::scene {
class SceneRuntime;
}

namespace hw::menus {

/// Keeps its object across scene loads; `popupstart` records the manager's first start in
/// this run of the application.
class PopupControl : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PopupControl";
  static void describe(scene::ClassBuilder<PopupControl>&) {}

  /// GameRun::popupstart.
  static bool& popupstart(scene::SceneRuntime& runtime);

  void start() override;
};

}  // namespace hw::menus
