#pragma once
// On the goat's body renderer in the play scene: puts the picked goat into effect when it is
// owned (its material, and "avail" for the menu); a locked pick keeps the scene's material.

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::menus {

class GoatTrueScript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GoatTrueScript";
  static void describe(scene::ClassBuilder<GoatTrueScript>& c);

  void start() override;

  std::vector<math::Vec4> materials;  // RGBA 0..1, the body colour of goat 0, 1, 2
};

}  // namespace hw::menus
