/*
 * Keeps the list of sounding voices and sums them into interleaved stereo. startVoice adds a
 * voice; advance() then moves it along, called from mix() or, with no device attached, from
 * endFrame(). A voice that runs out is marked finished and swept out by removeFinished(). The
 * volume a voice uses is a copy refreshed in endFrame(), so mix() never reads a SoundSource.
 */
#include "platform/audio/mixer.h"

#include "platform/audio/sound_source.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <cmath>

namespace hw::audio {

Mixer::Mixer(std::filesystem::path soundsDir) : library_(std::move(soundsDir)) {}

void Mixer::setMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  // std::clamp would let NaN through, so a non-finite volume becomes 0 first; 1.5 becomes 1.
  master_ = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
}

float Mixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void Mixer::setMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

bool Mixer::muted() const {
  std::lock_guard lock(mutex_);
  return muted_;
}

void Mixer::setDeviceAttached(bool attached) {
  std::lock_guard lock(mutex_);
  deviceAttached_ = attached;
}

bool Mixer::deviceAttached() const {
  std::lock_guard lock(mutex_);
  return deviceAttached_;
}

void Mixer::advance(Voice& v, double clipFrames) {
  const double n = static_cast<double>(v.clip->frameCount());
  v.position += clipFrames;
  if (v.position < n) return;
  // A looping voice keeps its overshoot: in a 100-frame clip, 98.5 + 3 = 101.5 wraps to 1.5. The n
  // > 0 test keeps fmod from a zero divisor; an empty clip finishes instead.
  if (v.loop && n > 0.0)
    v.position = std::fmod(v.position, n);
  else
    v.finished = true;
}

// Call with mutex_ held: it takes no lock itself, and one thread must not lock a std::mutex twice.
void Mixer::removeFinished() {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.finished; }),
                voices_.end());
}

void Mixer::mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
  std::lock_guard lock(mutex_);
  const float master = muted_ ? 0.0f : master_;
  for (Voice& v : voices_) {
    if (v.finished) continue;
    const auto& samples = v.clip->samples();
    const size_t n = samples.size();
    // A 22050 Hz clip gives a step of 0.5, so each of its samples spans two output frames.
    const double step = static_cast<double>(v.clip->sampleRate()) / kOutputRate;
    const float gain = master * v.volumeScale * v.sourceVolume;
    if (gain == 0.0f || n == 0) {
      advance(v, step * frames);  // silent, but on time
      continue;
    }
    for (int f = 0; f < frames; ++f) {
      // Linear interpolation covers clips whose rate differs from the output's.
      const size_t i = static_cast<size_t>(v.position);
      const float frac = static_cast<float>(v.position - static_cast<double>(i));
      const float a = samples[i];
      // The last sample blends into the first when looping, otherwise into silence. advance()
      // keeps an unfinished voice's position below n, so samples[i] stays in range.
      const float b = i + 1 < n ? samples[i + 1] : (v.loop ? samples[0] : 0.0f);
      const float s = (a + (b - a) * frac) * gain;
      out[2 * f] += s;
      out[2 * f + 1] += s;
      advance(v, step);
      if (v.finished) break;
    }
  }
  removeFinished();
  // Clamped after all voices are summed: 0.7 + 0.6 = 1.3 goes out as 1.
  for (size_t k = 0; k < static_cast<size_t>(frames) * kChannels; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

void Mixer::startVoice(const SoundSource& owner, std::shared_ptr<const SoundClip> clip, float volumeScale, bool loop,
                       bool main) {
  if (!clip) return;
  std::lock_guard lock(mutex_);
  if (main)
    for (Voice& v : voices_)
      if (v.owner == &owner && v.main) v.finished = true;
  removeFinished();
  Voice v;
  v.owner = &owner;
  v.clip = std::move(clip);
  v.volumeScale = std::clamp(volumeScale, 0.0f, 1.0f);
  v.sourceVolume = std::clamp(owner.volume, 0.0f, 1.0f);
  v.loop = loop;
  v.main = main;
  voices_.push_back(std::move(v));
}

void Mixer::stopVoices(const SoundSource& owner) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.owner == &owner) v.finished = true;
  removeFinished();
}

bool Mixer::playing(const SoundSource& owner) const {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.owner == &owner && !v.finished; });
}

void Mixer::attach(const SoundSource& source) {
  std::lock_guard lock(mutex_);
  sources_.insert(&source);
}

void Mixer::detach(const SoundSource& source) {
  std::lock_guard lock(mutex_);
  sources_.erase(&source);
}

size_t Mixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void Mixer::endFrame(scene::SceneRuntime& runtime) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (sources_.count(v.owner)) v.sourceVolume = std::clamp(v.owner->volume, 0.0f, 1.0f);
  if (!deviceAttached_) {
    const double seconds = runtime.clock().unscaledDeltaTime;
    for (Voice& v : voices_)
      advance(v, seconds * v.clip->sampleRate());
  }
  removeFinished();
}

}  // namespace hw::audio
