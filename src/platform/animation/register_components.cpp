/*
 * Registers AnimationController, so that the given registry knows the animation component class.
 */
#include "platform/animation/register_components.h"

#include "platform/animation/animation_controller.h"

namespace hw::animation {

void registerClasses(scene::ComponentRegistry& registry) { registry.add<AnimationController>(); }

}  // namespace hw::animation
