#include "police/police_common.h"

#include "menus/in_game_ui_script.h"
#include "platform/animation/animation_controller.h"
#include "platform/scene/scene_runtime.h"

namespace hw::police {

bool hasComponentNamed(const scene::SceneObject& object, std::string_view typeName) {
  for (const auto& c : object.components())
    if (c->typeName() == typeName) return true;
  return false;
}

void setComponentsNamedEnabled(scene::SceneObject& object, std::string_view typeName, bool enabled) {
  for (const auto& c : object.components())
    if (c->typeName() == typeName) c->setEnabled(enabled);
}

scene::SceneObject* findGoat(const scene::SceneObject& from) { return from.runtime().findByTag("Player"); }

void moveForward(scene::SceneObject& object, float deltaTime, float speed) {
  object.setPosition(object.position() + object.forward() * deltaTime * speed);
}

void turnToward(scene::SceneObject& object, const math::Vec3& target, float rate, float deltaTime) {
  const math::Vec3 to = target - object.position();
  if (glm::dot(to, to) < 1e-12f) return;  // standing on the target: no direction to look along
  object.setRotation(math::slerp(object.rotation(), math::lookRotation(to), rate * deltaTime));
}

void playState(const scene::SceneObject* object, std::string_view state) {
  if (!object) return;
  if (auto* anim = object->component<animation::AnimationController>()) anim->play(state);
}

bool hudSaysDead() {
  const menus::InGameUIScript* hud = menus::InGameUIScript::ingameuis.get();
  return hud && hud->lifedead;
}

}  // namespace hw::police
