#include "platform/audio/synth_clips.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace hw::audio {

namespace {

constexpr int kRate = SoundClip::kDefaultRate;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// xorshift32: a fixed seed per clip keeps the samples identical from run to run.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;  // -1 ... 1
  }

 private:
  uint32_t state_;
};

std::vector<float> buffer(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate)); }
float timeOf(size_t i) { return static_cast<float>(i) / kRate; }

// A body blow: a low thump under a short noise burst.
std::vector<float> hit() {
  auto s = buffer(0.22f);
  Noise n(0x1badu);
  float low = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = timeOf(i);
    low += 0.25f * (n.next() - low);
    float thump = std::sin(kTwoPi * (110.0f - 160.0f * t) * t) * std::exp(-t * 18.0f);
    s[i] = 0.6f * thump + 0.5f * low * std::exp(-t * 30.0f);
  }
  return s;
}

// A soft scuff: low-passed noise with a quick decay.
std::vector<float> footstep() {
  auto s = buffer(0.09f);
  Noise n(0xf007u);
  float low = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = timeOf(i);
    low += 0.15f * (n.next() - low);
    float attack = std::fmin(1.0f, t / 0.004f);
    s[i] = 0.8f * low * attack * std::exp(-t * 45.0f);
  }
  return s;
}

// A gunshot: a bright crack, then a rumbling tail.
std::vector<float> shot() {
  auto s = buffer(0.4f);
  Noise n(0x5407u);
  float low = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = timeOf(i);
    float white = n.next();
    low += 0.08f * (white - low);
    s[i] = 0.7f * white * std::exp(-t * 60.0f) + 0.9f * low * std::exp(-t * 9.0f);
  }
  return s;
}

// The jet's roar: steady band noise with short fades, meant to loop while flying.
std::vector<float> jet() {
  auto s = buffer(1.0f);
  Noise n(0x7e7u);
  float low = 0.0f, lower = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = timeOf(i);
    float white = n.next();
    low += 0.3f * (white - low);
    lower += 0.05f * (white - lower);
    float fade = std::fmin(1.0f, std::fmin(t, 1.0f - t) / 0.02f);
    s[i] = (0.35f * (low - lower) + 0.5f * lower) * fade;
  }
  return s;
}

// A UI click: a falling sine sweep, 2400 Hz down to 900 Hz in 40 ms.
std::vector<float> click() {
  auto s = buffer(0.04f);
  float phase = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = timeOf(i);
    float freq = 2400.0f - (1500.0f / 0.04f) * t;
    phase += kTwoPi * freq / kRate;
    s[i] = 0.5f * std::sin(phase) * std::exp(-t * 80.0f);
  }
  return s;
}

}  // namespace

const std::vector<std::string_view>& builtInClipNames() {
  static const std::vector<std::string_view> names{"hit", "footstep", "shot", "jet", "click"};
  return names;
}

std::shared_ptr<const SoundClip> synthesiseClip(std::string_view name) {
  std::vector<float> samples;
  if (name == "hit")
    samples = hit();
  else if (name == "footstep")
    samples = footstep();
  else if (name == "shot")
    samples = shot();
  else if (name == "jet")
    samples = jet();
  else if (name == "click")
    samples = click();
  else
    return nullptr;
  return std::make_shared<const SoundClip>(std::string(name), std::move(samples), kRate);
}

}  // namespace hw::audio
