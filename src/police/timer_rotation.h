#pragma once
// Turns its object continuously about its own z axis.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::police {

class TimerRotation : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TimerRotation";
  static void describe(scene::ClassBuilder<TimerRotation>& c);

  static constexpr float kTurnRate = -200.0f;  // degrees per second about its own z

  void frameStep() override;
};

}  // namespace hw::police
