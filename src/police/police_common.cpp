/*
 * Helpers the police behaviours use to find the goat, move and turn an object and play its
 * animations. They keep no state; movement is scaled by the frame time the caller passes in.
 */
#include "police/police_common.h"

#include "city/ai_character_control.h"
#include "common/game_run.h"
#include "common/target_tags.h"
#include "platform/animation/animation_controller.h"
#include "platform/scene/scene_runtime.h"

namespace hw::police {

bool hasPedestrianController(const scene::SceneObject& object) {
  return object.component<city::AICharacterControl>() != nullptr;
}

void setPedestrianControllersEnabled(scene::SceneObject& object, bool enabled) {
  // Walks the whole component list so that an object with several controllers has them all
  // switched.
  for (const auto& c : object.components())
    if (auto* walker = dynamic_cast<city::AICharacterControl*>(c.get())) walker->setEnabled(enabled);
}

scene::SceneObject* findGoat(const scene::SceneObject& from) { return from.runtime().findByTag(common::kTagPlayer); }

void moveForward(scene::SceneObject& object, float deltaTime, float speed) {
  object.setPosition(object.position() + object.forward() * deltaTime * speed);
}

void turnToward(scene::SceneObject& object, const math::Vec3& target, float rate, float deltaTime) {
  // The check below is on the squared length, so its limit of 1e-12 means a distance of one
  // millionth of a metre.
  const math::Vec3 to = target - object.position();
  if (glm::dot(to, to) < 1e-12f) return;  // standing on the target: no direction to look along
  // The fraction applies to the turn still left: rate 1.5 over 0.02 s covers 3 percent of it, so
  // the turn slows as the object lines up.
  object.setRotation(math::slerp(object.rotation(), math::lookRotation(to), rate * deltaTime));
}

void playState(const scene::SceneObject* object, std::string_view state) {
  if (!object) return;
  if (auto* anim = object->component<animation::AnimationController>()) anim->play(state);
}

bool hudSaysDead(scene::SceneRuntime& runtime) {
  const common::HudState* hud = common::GameRun::of(runtime).ingameuis.get();
  return hud && hud->lifedead;
}

}  // namespace hw::police
