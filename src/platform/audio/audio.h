#pragma once
// The sound service's component classes.

#include "platform/audio/mixer.h"

namespace hw::scene {
class ComponentRegistry;
}

namespace hw::audio {

/// Adds the audio component classes to a runtime's registry.
void registerClasses(scene::ComponentRegistry& registry);

}  // namespace hw::audio
