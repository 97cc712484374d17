#pragma once
// The path follower climbing uses. It holds no shared fields; its steps come with climbing.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::player {

class TransformPathMaker : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TransformPathMaker";
};

}  // namespace hw::player
