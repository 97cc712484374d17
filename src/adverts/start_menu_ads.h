#pragma once
// Clears the saved "displayed" flag when its scene is created.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::adverts {

class StartMENuAds : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "StartMENuAds";
  static void describe(scene::ClassBuilder<StartMENuAds>& c);

  void onCreated() override;
};

}  // namespace hw::adverts
