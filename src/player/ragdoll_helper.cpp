#include "player/ragdoll_helper.h"

#include "platform/scene/class_builder.h"

namespace hw::player {

void RagdollHelper::describe(scene::ClassBuilder<RagdollHelper>& c) { c.field("state", &RagdollHelper::state); }

}  // namespace hw::player
