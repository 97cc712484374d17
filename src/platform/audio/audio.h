#pragma once
// Setting up the sound service on a runtime.

#include "platform/audio/mixer.h"

namespace hw::scene {
class SceneRuntime;
}

namespace hw::audio {

/// The runtime's mixer, created on first call (clips from contentDir/sounds).
Mixer& install(scene::SceneRuntime& runtime);
/// Adds the audio component classes to the component registry (idempotent).
void registerComponents();

}  // namespace hw::audio
