/*
 * Keeps a weapon's bullet counts, its place on the holder and its reload. A shot request with an
 * empty magazine leads into the reload, which raises a flag, starts a timed sequence and moves the
 * bullets once the wait is over. While that flag is up, further shot and reload requests are
 * turned away. After each frame step the weapon asks its owner whether it is the one in hand and
 * takes the matching local position. The grips' poses are recorded at start and put back when a
 * reload ends.
 */
#include "player/weapon_base.h"

#include "platform/animation/animation_controller.h"
#include "platform/audio/sound_source.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/physics/collision_shape.h"
#include "platform/scene/class_builder.h"
#include "player/player_behaviour.h"

#include <algorithm>

namespace hw::player {

void WeaponBase::describe(scene::ClassBuilder<WeaponBase>& c) {
  c.field("weapon", &WeaponBase::weapon)
      .field("reloadProgress", &WeaponBase::reloadProgress)
      .field("shootProgress", &WeaponBase::shootProgress)
      .field("isColliding", &WeaponBase::isColliding)
      .field("reloadBullets", &WeaponBase::reloadBullets)
      .field("currentAmmo", &WeaponBase::currentAmmo)
      .field("maxInClipBullets", &WeaponBase::maxInClipBullets)
      .field("reloadTime", &WeaponBase::reloadTime)
      .field("leftHand", &WeaponBase::leftHand)
      .field("rightHand", &WeaponBase::rightHand)
      .field("pB", &WeaponBase::pB)
      .field("anim", &WeaponBase::anim)
      .field("audioSource", &WeaponBase::audioSource)
      .field("emptySound", &WeaponBase::emptySound)
      .field("reloadSound", &WeaponBase::reloadSound)
      .field("aimSound", &WeaponBase::aimSound)
      .field("handPosition", &WeaponBase::handPosition)
      .field("holsterPosition", &WeaponBase::holsterPosition)
      .operation("Shoot", &WeaponBase::Shoot)
      .operation("Reload", &WeaponBase::Reload)
      .operation("AimAudio", &WeaponBase::AimAudio)
      .operation("PutInInventory", &WeaponBase::PutInInventory);
}

void WeaponBase::start() {
  if (leftHand) {
    leftStart_ = leftHand->localPosition();
    leftStartRot_ = leftHand->localRotation();
  }
  if (rightHand) {
    rightStart_ = rightHand->localPosition();
    rightStartRot_ = rightHand->localRotation();
  }
}

// With no owner set the weapon stays where it lies. With one, the local position is written on
// every call, so a change made elsewhere lasts only until this step.
void WeaponBase::afterFrameStep() {
  if (!pB) return;
  // In hand once the switch has passed its half-way point; on the holder otherwise.
  const bool inHand = pB->equippedWeapon && pB->currentWeapon.get() == this && pB->halfSwitchingWeapons;
  object().setLocalPosition(inHand ? handPosition : holsterPosition);
}

void WeaponBase::contactEnter(const scene::Contact&) { isColliding = true; }
// Raises the flag again while a contact lasts: when one of two contacts ends, the flag drops only
// until the other next reports.
void WeaponBase::contactStay(const scene::Contact&) { isColliding = true; }
void WeaponBase::contactExit(const scene::Contact&) { isColliding = false; }

void WeaponBase::Shoot() {
  if (isColliding || currentAmmo > 0 || reloadProgress || shootProgress) return;
  // An unset clip or a busy source skips the sound alone; the reload below is still requested.
  if (audioSource && !emptySound.empty() && !audioSource->isPlaying()) audioSource->playOnce(emptySound);
  Reload();
}

void WeaponBase::Reload() {
  if (currentAmmo >= maxInClipBullets || reloadBullets < 1 || reloadProgress) return;
  // Raised before the sequence starts, so a second call during the wait is refused and cannot
  // start another run.
  reloadProgress = true;
  shootProgress = false;
  if (anim && anim->graph()) anim->play("Reload");
  if (audioSource && !reloadSound.empty()) audioSource->playOnce(reloadSound);
  startSequence(reloadRun());
}

scene::Sequence WeaponBase::reloadRun() {
  co_await scene::seconds(reloadTime);
  // Counted after the wait, so bullets gained meanwhile are included. With a magazine of 12, 5
  // loaded and 4 spare, min(7, 4) moves 4, leaving 9 loaded and none spare.
  const int moved = std::min(maxInClipBullets - currentAmmo, reloadBullets);
  reloadBullets -= moved;
  currentAmmo += moved;
  reloadProgress = false;
  if (leftHand) {
    leftHand->setLocalPosition(leftStart_);
    leftHand->setLocalRotation(leftStartRot_);
  }
  if (rightHand) {
    rightHand->setLocalPosition(rightStart_);
    rightHand->setLocalRotation(rightStartRot_);
  }
}

void WeaponBase::AimAudio() {
  if (audioSource && !aimSound.empty()) audioSource->playOnce(aimSound);
}

void WeaponBase::PutInInventory() {
  for (auto* shape : object().componentsInChildren<physics::CollisionShape>()) shape->setEnabled(false);
  // Cleared by hand rather than left to a contact exit, since a flag left up would keep Shoot()
  // returning early.
  isColliding = false;
}

void WeaponBase::ToggleRenderer(bool visible) {
  for (auto* r : object().componentsInChildren<graphics::ShapeRenderer>()) r->setEnabled(visible);
}

}  // namespace hw::player
