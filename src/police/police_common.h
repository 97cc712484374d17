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
/// The HUD's death flag; false while no HUD runs.
bool hudSaysDead();

}  // namespace hw::police
