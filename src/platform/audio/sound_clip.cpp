/*
 * Builds clips and measures their peak; a rate of zero or less becomes kDefaultRate, which keeps
 * lengthSeconds() from dividing by zero.
 */
#include "platform/audio/sound_clip.h"

#include <algorithm>
#include <cmath>

namespace hw::audio {

SoundClip::SoundClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate > 0 ? sampleRate : kDefaultRate) {}

float SoundClip::peak() const {
  float p = 0.0f;
  for (float s : samples_) p = std::max(p, std::fabs(s));
  return p;
}

}  // namespace hw::audio
