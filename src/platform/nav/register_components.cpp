#include "platform/nav/register_components.h"

#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"

namespace hw::nav {

void registerComponents() {
  auto& r = scene::ComponentRegistry::instance();
  r.add<NavAgent>();
  r.add<CharacterMotor>();
}

}  // namespace hw::nav
