#pragma once
// The loading screen between the main menu and the play scene.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::menus {

/// The loading screen: spawns its advert trigger and loads "Gameplay" 3 s after it starts.
class loadingscene : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "loadingscene";
  static void describe(scene::ClassBuilder<loadingscene>& c);
  static constexpr float kLoadDelay = 3.0f;  // seconds of scaled time

  void start() override;
  void load();

  scene::ObjectRef adsi;  // advert-trigger template
};

}  // namespace hw::menus
