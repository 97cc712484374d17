#include "platform/animation/register_components.h"

#include "platform/animation/animation_controller.h"

namespace hw::animation {

void registerComponents() { scene::ComponentRegistry::instance().add<AnimationController>(); }

}  // namespace hw::animation
