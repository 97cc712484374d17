#pragma once
// The small behaviours of the scene flow: the loading screen, the way back to the first
// scene, and two button holders that do nothing.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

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

class ReturnHome : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ReturnHome";
  static void describe(scene::ClassBuilder<ReturnHome>& c);

  /// Loads the scene at build index 0.
  void LoadScence();
};

class googlesignin : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "googlesignin";
  static void describe(scene::ClassBuilder<googlesignin>& c);

  void googlesigninbutton() {}
};

class newscripted : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "newscripted";
  static void describe(scene::ClassBuilder<newscripted>&) {}
};

}  // namespace hw::menus
