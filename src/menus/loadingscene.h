#pragma once
// The loading screen between the main menu and the play scene.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::ui {
class UiSprite;
}

namespace hw::menus {

/// The loading screen: spawns its advert trigger and loads "Gameplay" 3 s after it starts,
/// filling its progress bar over those seconds, with the goat about to play in its own fur.
class loadingscene : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "loadingscene";
  static void describe(scene::ClassBuilder<loadingscene>& c);
  static constexpr float kLoadDelay = 3.0f;  // seconds of scaled time

  void start() override;
  void frameStep() override;
  void load();
  /// How far the wait for the play scene has come, 0 ... 1.
  float progress() const;

  scene::ObjectRef adsi;                     // advert-trigger template
  scene::ComponentRef<ui::UiSprite> bar;     // the progress bar, filled as the wait runs
  scene::ObjectRef goat;                     // the drawn goat: its parts by name, painted in the chosen goat's fur

 private:
  float waited_ = 0.0f;  // seconds of scaled time since start
};

}  // namespace hw::menus
