#pragma once
// A person of the city walking on the walkable area. Whenever it has come to rest it picks a
// random point of the area and walks there through the character motor. Run over by a moving
// car or a bike it is replaced by a ragdoll copy (the kinds that have one), its walking is
// switched off for good, the rope may knock a person down again, and it plays a death sound.

#include "platform/audio/sound_clip_ref.h"
#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <limits>
#include <vector>

namespace hw::nav {
class NavAgent;
class CharacterMotor;
}  // namespace hw::nav

namespace hw::city {

class WalkArea;

class AICharacterControl : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "AICharacterControl";
  static void describe(scene::ClassBuilder<AICharacterControl>& c);

  void start() override;
  void frameStep() override;
  void contactEnter(const scene::Contact& contact) override;

  /// The wander step: a person at rest (desired speed below 0.1) gets a new destination.
  virtual void MuckAbout();
  /// A random point of the walkable area: a uniform point of its bounds, moved to the nearest
  /// walkable point within a hundredth of the bounds' size. Where none is that near, the
  /// person's own position, so it stays at rest and draws again the next frame.
  math::Vec3 GetRandomTargetPoint();
  /// Plays a death sound; every body under playerRoot: kinematic := !active; every collider
  /// under it: enabled := active.
  void DisableRagdoll(bool active);

  scene::ObjectRef playerRoot;
  std::vector<audio::SoundClipRef> deathSoundClips;  // at least one
  math::Vec3 minBoundsPoint{0.0f};
  bool disable = false;  // not read
  math::Vec3 maxBoundsPoint{0.0f};
  float boundsSize = -std::numeric_limits<float>::infinity();  // negative: not computed yet
  bool findTarget = false;                                     // not read
  scene::ObjectRef ragdollobject;
  std::vector<scene::ObjectRef> ragdoll;  // templates for tags "1", "3", "4", "girl"
  scene::ComponentRef<nav::NavAgent> agent;
  scene::ComponentRef<nav::CharacterMotor> character;

  /// The area people walk on; none: the first in the scene.
  scene::ComponentRef<WalkArea> walkArea;

 private:
  void playDeathSound();
  void runOver();

  bool runOver_ = false;  // stands for the destroyed controller: it never walks again
};

}  // namespace hw::city
