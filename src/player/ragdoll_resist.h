#pragma once
// Pins its object to the local position it started at, after every frame.

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::player {

class RagdollResist : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "RagdollResist";
  static void describe(scene::ClassBuilder<RagdollResist>& c);

  void start() override;
  void afterFrameStep() override;

  math::Vec3 startPos{0.0f};  // local position at start
};

}  // namespace hw::player
