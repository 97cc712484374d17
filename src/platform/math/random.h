#pragma once
// Seeded random numbers for the game: same seed, same run. The engine (std::mt19937) lives in
// random.cpp, so the many headers that hold a Random do not compile <random>.

#include "platform/math/math.h"

#include <cstdint>
#include <memory>

namespace hw::math {

class Random {
 public:
  explicit Random(uint32_t seed = 1);
  ~Random();
  /// A copy continues the same sequence from where the original stands.
  Random(const Random& other);
  Random& operator=(const Random& other);

  void reseed(uint32_t seed);

  /// Uniform in [0, 1).
  float value();
  /// Uniform float in [lo, hi).
  float range(float lo, float hi) { return lo + (hi - lo) * value(); }
  /// Uniform integer in [lo, hi) (hi exclusive); lo when the range is empty.
  int range(int lo, int hi);
  /// A point uniformly inside the unit ball.
  Vec3 insideUnitSphere();

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace hw::math
