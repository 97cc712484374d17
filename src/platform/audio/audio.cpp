#include "platform/audio/audio.h"

#include "platform/audio/sound_source.h"
#include "platform/scene/scene_runtime.h"

namespace hw::audio {

Mixer& install(scene::SceneRuntime& runtime) {
  if (Mixer* existing = runtime.service<Mixer>()) return *existing;
  return runtime.emplaceService<Mixer>(runtime.contentDir() / "sounds");
}

void registerComponents() { scene::ComponentRegistry::instance().add<SoundSource>(); }

}  // namespace hw::audio
