#pragma once
// A burst of billboards thrown out from its object that slow, fall and fade: hits,
// explosions, dust; or, with a rate, a stream of them while its object is shown (a flame).
// The particles live in world space, so a burst stays where it was played when its object
// moves on. An effect that only draws takes its own random numbers (`ownRandom`), so playing
// it leaves the game's sequence, and so the game, as it would be without it.

#include "platform/math/math.h"
#include "platform/math/random.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <optional>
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
  /// The same burst thrown out from a world point instead of the object's position.
  void playAt(const math::Vec3& origin);
  /// A stream (rate above 0) rather than a burst played by the game.
  bool streaming() const { return rate > 0.0f; }
  bool playing() const { return !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Opacity of a particle: the colour's alpha, falling linearly to 0 over its lifetime.
  float alphaOf(const Particle& p) const;
  /// Size of a particle, shrinking to half over its lifetime, metres.
  float sizeOf(const Particle& p) const;

  void start() override;
  void frameStep() override;
  void onDisabled() override { streamFrom_.reset(); }

  int count = 24;                                 // particles per play
  float lifetime = 0.8f;                          // seconds
  float speed = 3.0f;                             // metres per second, the fastest particle
  float size = 0.25f;                             // metres across at the start
  math::Vec4 color{1.0f, 0.85f, 0.4f, 1.0f};      // RGBA 0..1
  float gravity = 4.0f;                           // metres per second squared, downwards
  bool playOnStart = false;
  float rate = 0.0f;                              // particles per second streamed while active; 0 = none
  math::Vec3 emitVelocity{0.0f};                  // metres per second in the object's axes, added to each
  bool ownRandom = false;                         // draw from a generator of its own, not the game's

 private:
  math::Random& randomSource();

  std::vector<Particle> particles_;
  math::Random own_{0x5eedu};
  float owed_ = 0.0f;  // particles of the stream due but not yet thrown
  std::optional<math::Vec3> streamFrom_;  // where the stream left from last frame, while it runs
};

}  // namespace hw::graphics
