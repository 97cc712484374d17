/*
 * Registers SoundSource, so that the given registry knows the sound component class.
 */
#include "platform/audio/audio.h"

#include "platform/audio/sound_source.h"
#include "platform/scene/scene_runtime.h"

namespace hw::audio {

void registerClasses(scene::ComponentRegistry& registry) { registry.add<SoundSource>(); }

}  // namespace hw::audio
