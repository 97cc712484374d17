#pragma once
// A burst of billboards thrown out from its object that slow, fall and fade: hits,
// explosions, dust. The particles live in world space, so a burst stays where it was
// played when its object moves on.

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::graphics {

class ParticleBurst : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ParticleBurst";
  static void describe(scene::ClassBuilder<ParticleBurst>& c);

  struct Particle {
    math::Vec3 position;  // world
    math::Vec3 velocity;  // metres per second
    float age = 0.0f;     // seconds since the burst
  };

  /// Throws out `count` new particles from the object's position (adding to any still alive).
  void play();
  bool playing() const { return !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Opacity of a particle: the colour's alpha, falling linearly to 0 over its lifetime.
  float alphaOf(const Particle& p) const;
  /// Size of a particle, shrinking to half over its lifetime, metres.
  float sizeOf(const Particle& p) const;

  void start() override;
  void frameStep() override;

  int count = 24;                                 // particles per play
  float lifetime = 0.8f;                          // seconds
  float speed = 3.0f;                             // metres per second, the fastest particle
  float size = 0.25f;                             // metres across at the start
  math::Vec4 color{1.0f, 0.85f, 0.4f, 1.0f};      // RGBA 0..1
  float gravity = 4.0f;                           // metres per second squared, downwards
  bool playOnStart = false;

 private:
  std::vector<Particle> particles_;
};

}  // namespace hw::graphics
