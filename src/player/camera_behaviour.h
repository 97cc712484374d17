#pragma once
// The over-the-shoulder camera on the goat. Its frame step (turning with the look axes,
// following, easing to maxDistance) is the camera's own; other behaviours write maxDistance.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::player {

class CameraBehaviour : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "CameraBehaviour";
  static void describe(scene::ClassBuilder<CameraBehaviour>& c);

  // Distance behind the pivot when nothing is in the way, metres. Writers set absolute
  // values; the last write before the camera's frame step wins.
  float maxDistance = 4.0f;
};

}  // namespace hw::player
