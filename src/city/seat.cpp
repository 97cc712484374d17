/*
 * Moves a driver between two states: pinned to a seat point, or released to physics as a separate
 * figure. keepSeated() copies a pose, while throwOut() undoes the seating in one pass and ends by
 * detaching the figure.
 */
#include "city/seat.h"

#include "common/saved_keys.h"
#include "platform/audio/sound_source.h"
#include "platform/log/log.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"
#include "common/game_run.h"

namespace hw::city {

// Copies the pose once and sets no parent itself.
void keepSeated(scene::SceneObject& driver, const scene::SceneObject& sitPoint) {
  driver.setPosition(sitPoint.position());
  driver.setRotation(sitPoint.rotation());
}

void throwOut(scene::SceneObject& driver, const scene::SceneObject* landing,
              const std::vector<audio::SoundClipRef>& clips) {
  scene::SceneRuntime& rt = driver.runtime();
  if (rt.store().getFloat(common::kCrimeRate) > 1.0f)
    if (common::GoatRope* rope = common::GameRun::of(rt).ropethrow.get()) rope->policeState = false;
  // Placed before the bodies are freed, so physics takes over from the landing pose.
  if (landing) {
    driver.setPosition(landing->position());
    driver.setRotation(landing->rotation());
  }
  for (physics::PhysicsBody* b : driver.componentsInChildren<physics::PhysicsBody>()) b->setKinematic(false);
  for (physics::CollisionShape* s : driver.componentsInChildren<physics::CollisionShape>()) s->setEnabled(true);
  // A missing sound does not stop the fall: the figure is still released below.
  if (clips.empty()) {
    log::warn("seat: '{}' falls out without a death sound: deathSoundClips is empty", driver.path());
  } else if (auto* voice = driver.componentInChildren<audio::SoundSource>(true)) {
    voice->clip = clips[static_cast<size_t>(rt.random().range(0, static_cast<int>(clips.size())))];
    voice->play();
  }
  driver.setParent(nullptr);
}

}  // namespace hw::city
