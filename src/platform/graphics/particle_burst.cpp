#include "platform/graphics/particle_burst.h"

#include "platform/scene/class_builder.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>

namespace hw::graphics {

void ParticleBurst::start() {
  if (playOnStart) play();
}

math::Random& ParticleBurst::randomSource() { return ownRandom ? own_ : runtime().random(); }

void ParticleBurst::play() { playAt(object().position()); }

void ParticleBurst::playAt(const math::Vec3& origin) {
  math::Random& random = randomSource();
  const int n = std::clamp(count, 0, 10000);
  const math::Vec3 push = object().rotation() * emitVelocity;
  particles_.reserve(particles_.size() + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Points inside the ball give a spread of speeds as well as directions.
    particles_.push_back({origin, push + random.insideUnitSphere() * speed, 0.0f});
  }
}

void ParticleBurst::frameStep() {
  const float dt = deltaTime();
  if (rate > 0.0f) {
    // A stream throws whole particles; the fraction left over is owed to the next frame. They
    // leave along the way the object came this frame, each as old as the time since it passed
    // there, so a fast flame is one trail rather than a blob a frame.
    owed_ = std::min(owed_ + rate * dt, 1000.0f);
    const math::Vec3 origin = object().position();
    const math::Vec3 from = streamFrom_.value_or(origin);
    const math::Vec3 push = object().rotation() * emitVelocity;
    math::Random& random = randomSource();
    const int n = static_cast<int>(owed_);
    for (int i = 0; i < n; ++i) {
      const float t = static_cast<float>(i + 1) / static_cast<float>(n);
      const math::Vec3 velocity = push + random.insideUnitSphere() * speed;
      const float age = (1.0f - t) * dt;
      particles_.push_back({glm::mix(from, origin, t) + velocity * age, velocity, age});
    }
    owed_ -= static_cast<float>(n);
    streamFrom_ = origin;
  }
  if (particles_.empty()) return;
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
      .field("rate", &ParticleBurst::rate)
      .field("emitVelocity", &ParticleBurst::emitVelocity)
      .field("ownRandom", &ParticleBurst::ownRandom)
      .operation("play", &ParticleBurst::play);
}

}  // namespace hw::graphics
