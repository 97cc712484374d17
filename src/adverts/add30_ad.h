#pragma once
// Asks for the "Show30s" advert each time more than 30 seconds of scaled time have gathered.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::adverts {

class Add30AD : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Add30AD";
  static constexpr float kIntervalSeconds = 30.0f;
  static void describe(scene::ClassBuilder<Add30AD>& c);

  void frameStep() override;
  void Show30s() {}

  float addAD = 0.0f;  // scaled seconds since the last request
};

}  // namespace hw::adverts
