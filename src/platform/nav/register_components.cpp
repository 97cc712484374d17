/*
 * Adds three component classes to the registry in a fixed order: agent, motor, then area.
 */
#include "platform/nav/register_components.h"

#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"

namespace hw::nav {

void registerClasses(scene::ComponentRegistry& r) {
  r.add<NavAgent>();
  r.add<CharacterMotor>();
  r.add<NavArea>();
}

}  // namespace hw::nav
