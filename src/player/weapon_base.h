#pragma once
// A carried weapon. The body picks it up from the ground (its object is tagged "Weapon"), keeps
// it on the weapon holder, and passes the shoot and reload keys to the one in hand.

#include "platform/audio/sound_clip_ref.h"
#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"
#include "platform/scene/sequence.h"

#include <string>

namespace hw::audio {
class SoundSource;
}
namespace hw::animation {
class AnimationController;
}

namespace hw::player {

class PlayerBehaviour;

class WeaponBase : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "WeaponBase";
  static void describe(scene::ClassBuilder<WeaponBase>& c);

  void start() override;
  void afterFrameStep() override;
  void contactEnter(const scene::Contact& contact) override;
  void contactStay(const scene::Contact& contact) override;
  void contactExit(const scene::Contact& contact) override;

  /// With bullets in the magazine, touching something, reloading or shooting: nothing. With an
  /// empty magazine: the empty sound (unless the source already plays) and a reload.
  void Shoot();
  /// When the magazine is short, spare bullets remain and no reload runs: after reloadTime
  /// seconds the missing bullets move from reloadBullets into currentAmmo.
  void Reload();
  void AimAudio();
  /// Joins the holder: stops touching the world (colliders off) and forgets ground contacts.
  void PutInInventory();
  void ToggleRenderer(bool visible);

  std::string weapon;             // name; two weapons of one name merge their ammunition
  bool reloadProgress = false;
  bool shootProgress = false;
  bool isColliding = false;       // touching something solid
  int reloadBullets = 0;          // spare bullets
  int currentAmmo = 0;            // bullets in the magazine
  int maxInClipBullets = 12;      // magazine size
  float reloadTime = 1.2f;        // seconds
  scene::ObjectRef leftHand;      // grips
  scene::ObjectRef rightHand;
  scene::ComponentRef<PlayerBehaviour> pB;  // owner, set on pick-up
  scene::ComponentRef<animation::AnimationController> anim;  // optional: plays "Reload"
  scene::ComponentRef<audio::SoundSource> audioSource;
  audio::SoundClipRef emptySound;
  audio::SoundClipRef reloadSound;
  audio::SoundClipRef aimSound;
  math::Vec3 handPosition{0.25f, 0.0f, 0.35f};  // local to the holder while in hand, metres
  math::Vec3 holsterPosition{0.0f, 0.1f, -0.2f};  // local to the holder while carried away, metres

 private:
  scene::Sequence reloadRun();
  math::Vec3 leftStart_{0.0f}, rightStart_{0.0f};
  math::Quat leftStartRot_{1.0f, 0.0f, 0.0f, 0.0f}, rightStartRot_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace hw::player
