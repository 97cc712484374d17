#include "player/camera_behaviour.h"

#include "platform/scene/class_builder.h"

namespace hw::player {

void CameraBehaviour::describe(scene::ClassBuilder<CameraBehaviour>& c) { c.field("maxDistance", &CameraBehaviour::maxDistance); }

}  // namespace hw::player
