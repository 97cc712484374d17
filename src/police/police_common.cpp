#include "police/police_common.h"

#include "menus/in_game_ui_script.h"

namespace hw::police {

bool hasComponentNamed(const scene::SceneObject& object, std::string_view typeName) {
  for (const auto& c : object.components())
    if (c->typeName() == typeName) return true;
  return false;
}

bool hudSaysDead() {
  const menus::InGameUIScript* hud = menus::InGameUIScript::ingameuis.get();
  return hud && hud->lifedead;
}

}  // namespace hw::police
