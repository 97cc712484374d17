#pragma once
// The goat's input controller: the movement stick this frame and the key codes it maps.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::player {

class Controller : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Controller";
  static void describe(scene::ClassBuilder<Controller>& c);

  float xAxis = 0.0f;  // -1..1, right positive
  float yAxis = 0.0f;  // -1..1, forward positive
};

}  // namespace hw::player
