#pragma once
// Makes sure the run has its advert manager and shows the open-screen advert: on the first
// tap after the manager was spawned (and its 1.5 s grace period), then at every later start
// of a scene that carries this trigger.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::adverts {

class ADManager;

class AddADManager : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "AddADManager";
  static constexpr float kGraceSeconds = 1.5f;  // scaled seconds after spawning the manager
  static void describe(scene::ClassBuilder<AddADManager>& c);

  void onCreated() override;
  void start() override;
  void frameStep() override;
  void NoAwait();

  scene::ObjectRef aDManager;  // the manager's object, found or spawned when created

 private:
  ADManager* manager() const;
};

}  // namespace hw::adverts
