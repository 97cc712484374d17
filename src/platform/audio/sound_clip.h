#pragma once
// A sound as mono float samples at a stated rate. Clips are immutable once built, so the
// audio thread may hold one while the main thread drops it.

#include <cstddef>
#include <string>
#include <vector>

namespace hw::audio {

class SoundClip {
 public:
  static constexpr int kDefaultRate = 44100;  // samples per second

  SoundClip(std::string name, std::vector<float> samples, int sampleRate = kDefaultRate);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  const std::vector<float>& samples() const { return samples_; }
  size_t frameCount() const { return samples_.size(); }
  float lengthSeconds() const { return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_); }
  /// Largest absolute sample (0 for silence).
  float peak() const;

 private:
  std::string name_;
  std::vector<float> samples_;  // -1 ... 1
  int sampleRate_;
};

}  // namespace hw::audio
