/*
 * Wraps a Mersenne Twister whose state alone determines the sequence, as distributions are created
 * afresh for each draw.
 */
#include "platform/math/random.h"

#include <random>

namespace hw::math {

struct Random::Engine {
  std::mt19937 generator;
};

Random::Random(uint32_t seed) : engine_(std::make_unique<Engine>(Engine{std::mt19937(seed)})) {}
Random::~Random() = default;
Random::Random(const Random& other) : engine_(std::make_unique<Engine>(*other.engine_)) {}

// Copies the generator's state, not the pointer, so the two objects then advance independently.
Random& Random::operator=(const Random& other) {
  *engine_ = *other.engine_;
  return *this;
}

void Random::reseed(uint32_t seed) { engine_->generator.seed(seed); }

float Random::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine_->generator); }

int Random::range(int lo, int hi) {
  // An empty range draws nothing, leaving the sequence where it was.
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(engine_->generator);
}

Vec3 Random::insideUnitSphere() {
  // Redraws points from the enclosing cube until one falls in the ball, so the number of draws
  // varies.
  for (;;) {
    Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace hw::math
