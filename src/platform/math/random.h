#pragma once
// Seeded random numbers for the game: same seed, same run.

#include "platform/math/math.h"

#include <cstdint>
#include <random>

namespace hw::math {

class Random {
 public:
  explicit Random(uint32_t seed = 1) : engine_(seed) {}
  void reseed(uint32_t seed) { engine_.seed(seed); }

  /// Uniform in [0, 1).
  float value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine_); }
  /// Uniform float in [lo, hi).
  float range(float lo, float hi) { return lo + (hi - lo) * value(); }
  /// Uniform integer in [lo, hi) (hi exclusive); lo when the range is empty.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(engine_);
  }
  /// A point uniformly inside the unit ball.
  Vec3 insideUnitSphere() {
    for (;;) {
      Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
      if (glm::dot(p, p) <= 1.0f) return p;
    }
  }

 private:
  std::mt19937 engine_;
};

}  // namespace hw::math
