#pragma once
// Small lookups the police and the attackers share.

#include "platform/scene/scene_object.h"

#include <string_view>

namespace hw::police {

/// The pedestrian controller's class name; the shooter keeps shooting only while one is on it.
inline constexpr std::string_view kPedestrianControllerClass = "AICharacterControl";

/// Whether `object` carries a component of the class named `typeName` (a class another
/// subsystem owns, reached by name so the police do not depend on it).
bool hasComponentNamed(const scene::SceneObject& object, std::string_view typeName);
inline bool hasPedestrianController(const scene::SceneObject& object) {
  return hasComponentNamed(object, kPedestrianControllerClass);
}
/// Switches every component of the class named `typeName` on `object` on or off.
void setComponentsNamedEnabled(scene::SceneObject& object, std::string_view typeName, bool enabled);
/// The first scene object tagged "Player", or nullptr.
scene::SceneObject* findGoat(const scene::SceneObject& from);
/// Adds forward x delta x speed to the object's position.
void moveForward(scene::SceneObject& object, float deltaTime, float speed);
/// Slerps the rotation toward the look rotation at `target` by rate x delta.
void turnToward(scene::SceneObject& object, const math::Vec3& target, float rate, float deltaTime);
/// Plays `state` on the object's animation controller when it has one.
void playState(const scene::SceneObject* object, std::string_view state);

/// The HUD's death flag; false while no HUD runs.
bool hudSaysDead();

}  // namespace hw::police
