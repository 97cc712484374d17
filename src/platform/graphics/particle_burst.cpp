#include "platform/graphics/particle_burst.h"

#include "platform/scene/class_builder.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>

namespace hw::graphics {

void ParticleBurst::start() {
  if (playOnStart) play();
}

void ParticleBurst::play() {
  math::Random& random = runtime().random();
  const math::Vec3 origin = object().position();
  const int n = std::clamp(count, 0, 10000);
  particles_.reserve(particles_.size() + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Points inside the ball give a spread of speeds as well as directions.
    particles_.push_back({origin, random.insideUnitSphere() * speed, 0.0f});
  }
}

void ParticleBurst::frameStep() {
  if (particles_.empty()) return;
  const float dt = deltaTime();
  for (Particle& p : particles_) {
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.age += dt;
  }
  const float life = lifetime;
  std::erase_if(particles_, [life](const Particle& p) { return p.age >= life; });
}

float ParticleBurst::alphaOf(const Particle& p) const {
  if (lifetime <= 0.0f) return 0.0f;
  return color.a * (1.0f - math::clamp01(p.age / lifetime));
}

float ParticleBurst::sizeOf(const Particle& p) const {
  if (lifetime <= 0.0f) return 0.0f;
  return size * (1.0f - 0.5f * math::clamp01(p.age / lifetime));
}

void ParticleBurst::describe(scene::ClassBuilder<ParticleBurst>& c) {
  c.field("count", &ParticleBurst::count)
      .field("lifetime", &ParticleBurst::lifetime)
      .field("speed", &ParticleBurst::speed)
      .field("size", &ParticleBurst::size)
      .field("color", &ParticleBurst::color)
      .field("gravity", &ParticleBurst::gravity)
      .field("playOnStart", &ParticleBurst::playOnStart)
      .operation("play", &ParticleBurst::play);
}

}  // namespace hw::graphics
