#pragma once
// Small lookups the police and the attackers share.

#include "platform/scene/scene_object.h"

#include <string_view>

namespace hw::police {

/// Whether `object` carries a pedestrian controller; the shooter keeps shooting only while one
/// is on it.
bool hasPedestrianController(const scene::SceneObject& object);
/// Switches every pedestrian controller on `object` on or off.
void setPedestrianControllersEnabled(scene::SceneObject& object, bool enabled);
/// The first scene object tagged "Player", or nullptr.
scene::SceneObject* findGoat(const scene::SceneObject& from);
/// Adds forward x delta x speed to the object's position.
void moveForward(scene::SceneObject& object, float deltaTime, float speed);
/// Slerps the rotation toward the look rotation at `target` by rate x delta.
void turnToward(scene::SceneObject& object, const math::Vec3& target, float rate, float deltaTime);
/// Plays `state` on the object's animation controller when it has one.
void playState(const scene::SceneObject* object, std::string_view state);

/// The HUD's death flag; false while no HUD runs.
bool hudSaysDead(scene::SceneRuntime& runtime);

}  // namespace hw::police
