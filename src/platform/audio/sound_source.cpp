/*
 * Passes a scene object's sound requests to the runtime's Mixer, which holds the voices; the
 * source itself keeps only settings. Coming on attaches it so that volume changes reach its
 * voices; going off or being destroyed detaches it and stops them. The codec at the end reads clip
 * names from scene data.
 */
#include "platform/audio/sound_source.h"

#include "platform/scene/class_builder.h"

#include "platform/audio/mixer.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

namespace hw::audio {

Mixer* SoundSource::mixer() const {
  Mixer* m = runtime().service<Mixer>();
  static bool warned = false;
  if (!m && !warned) {
    warned = true;
    log::warn("a SoundSource on '{}' has no sound mixer to play on; install one with runtime.emplaceService<hw::audio::Mixer>(...)",
              object().path());
  }
  return m;
}

void SoundSource::play() {
  if (!isActiveAndEnabled()) return;
  // The last argument marks the main voice, the one a later play() replaces. A null clip, from an
  // empty name or a failed load, starts nothing.
  if (Mixer* m = mixer()) m->startVoice(*this, m->library().clip(clip.name), 1.0f, loop, true);
}

void SoundSource::playOnce(const SoundClipRef& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) return;
  if (Mixer* m = mixer()) m->startVoice(*this, m->library().clip(oneShot.name), volumeScale, false, false);
}

void SoundSource::stop() {
  if (Mixer* m = runtime().service<Mixer>()) m->stopVoices(*this);
}

bool SoundSource::isPlaying() const {
  if (!isActiveAndEnabled()) return false;
  Mixer* m = runtime().service<Mixer>();
  return m && m->playing(*this);
}

void SoundSource::onEnabled() {
  Mixer* m = runtime().service<Mixer>();
  if (!m) return;
  m->attach(*this);
  if (playOnAwake) play();
}

void SoundSource::onDisabled() {
  Mixer* m = runtime().service<Mixer>();
  if (!m) return;
  m->detach(*this);
  m->stopVoices(*this);
}

// The mixer holds raw pointers to this source, so none may outlive it. Running after onDisabled()
// is harmless: erasing an absent entry and stopping no voices change nothing.
void SoundSource::onDestroyed() {
  if (Mixer* m = runtime().service<Mixer>()) {
    m->detach(*this);
    m->stopVoices(*this);
  }
}

void SoundSource::describe(scene::ClassBuilder<SoundSource>& c) {
  c.field("clip", &SoundSource::clip)
      .field("volume", &SoundSource::volume)
      .field("loop", &SoundSource::loop)
      .field("playOnAwake", &SoundSource::playOnAwake)
      .operation("play", &SoundSource::play)
      .operation("playOnce", &SoundSource::playOnceOwnClip)
      .operation("stop", &SoundSource::stop);
}

}  // namespace hw::audio

namespace hw::scene {

void FieldCodec<audio::SoundClipRef>::load(audio::SoundClipRef& v, const nlohmann::json& j, LoadContext&) {
  if (j.is_null()) {
    v.name.clear();
    return;
  }
  // Only the JSON type is checked; a name such as "../x" is accepted here and refused by
  // SoundLibrary::clip when it is played.
  if (!j.is_string()) throw FieldError("expects a sound clip name (\"footstep\") or null");
  v.name = j.get<std::string>();
}

}  // namespace hw::scene
