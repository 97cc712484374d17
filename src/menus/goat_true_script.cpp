/*
 * At start, turns the stored goat pick into a body colour. The pick must first pass its own stored
 * flag; its index is then written to kAvail, which the main menu reads for its display model, and
 * used to look up the colour.
 */
#include "menus/goat_true_script.h"

#include "common/saved_keys.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/scene/class_builder.h"
#include "platform/store/settings_store.h"

namespace hw::menus {

void GoatTrueScript::describe(scene::ClassBuilder<GoatTrueScript>& c) {
  c.field("materials", &GoatTrueScript::materials);
}

void GoatTrueScript::start() {
  const int picked = store().getInt(common::kGoatNum);
  int goat = -1;
  // Goat 0 passes on a flag of 0, goats 1 and 2 on a flag of 1. A pick of 1 with kAvailable1 at 0
  // leaves goat at -1, so neither kAvail nor the colour changes.
  if (store().getInt(common::kAvailable) == 0 && picked == 0) goat = 0;
  else if (store().getInt(common::kAvailable1) == 1 && picked == 1) goat = 1;
  else if (store().getInt(common::kAvailable2) == 1 && picked == 2) goat = 2;
  if (goat < 0) return;
  store().setInt(common::kAvail, goat);
  // On the body's own renderer, or on a goat model's root: its first renderer is the body.
  auto* body = object().component<graphics::ShapeRenderer>();
  if (!body) body = object().componentInChildren<graphics::ShapeRenderer>(true);
  if (body && static_cast<size_t>(goat) < materials.size()) body->color = materials[static_cast<size_t>(goat)];
}

}  // namespace hw::menus
