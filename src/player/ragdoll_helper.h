#pragma once
// The goat's ragdoll switch: which of its three states the body is in.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::player {

class RagdollHelper : public scene::Behaviour {
 public:
  enum class RagdollState { animated = 0, ragdolled = 1, blendToAnim = 2 };

  static constexpr std::string_view kTypeName = "RagdollHelper";
  static void describe(scene::ClassBuilder<RagdollHelper>& c);

  RagdollState state = RagdollState::animated;
};

}  // namespace hw::player
