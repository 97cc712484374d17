/*
 * Recolours a goat model by colour matching: it walks the object tree, compares each shape's
 * present colour with the authored ones and swaps a match for the chosen goat's fur. start picks
 * the model and goat number and hands both to paint, which searches for goat 0's coat. The model
 * should still wear its authored colours when painted, since a shape in another colour is left
 * alone.
 */
#include "player/goat_fur.h"

#include "common/game_run.h"
#include "common/goat_fur.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_object.h"

#include <cmath>

namespace hw::player {

namespace {

// The model is authored in goat 0's fur: these are the colours a change of goat replaces.
const math::Vec3 kAuthoredBelly{0.80f, 0.76f, 0.68f};
const math::Vec3 kAuthoredTail{0.86f, 0.83f, 0.77f};

// Each channel may differ by less than 0.005: 0.80 matches 0.804 but not 0.81. Alpha is ignored.
bool sameColour(const math::Vec4& a, const math::Vec3& b) {
  return std::abs(a.r - b.r) < 0.005f && std::abs(a.g - b.g) < 0.005f && std::abs(a.b - b.b) < 0.005f;
}

bool isLeg(const scene::SceneObject& o) { return o.name().starts_with("Leg") || o.name().starts_with("Knee"); }

void paintTree(scene::SceneObject& o, const common::GoatFur& fur, const math::Vec3& authoredCoat) {
  for (const auto& c : o.components()) {
    auto* shape = dynamic_cast<graphics::ShapeRenderer*>(c.get());
    if (!shape) continue;
    const math::Vec4& now = shape->materialColor();
    // Legs share the coat's authored colour, so the object's name alone decides between shade and
    // coat.
    if (sameColour(now, authoredCoat)) shape->setColor(isLeg(o) ? fur.shade : fur.coat);
    else if (sameColour(now, kAuthoredBelly)) shape->setColor(fur.shade);
    else if (sameColour(now, kAuthoredTail)) shape->setColor(fur.tail());
  }
  for (scene::SceneObject* child : o.children()) paintTree(*child, fur, authoredCoat);
}

}  // namespace

void GoatFur::describe(scene::ClassBuilder<GoatFur>& c) { c.field("model", &GoatFur::model); }

void GoatFur::paint(scene::SceneObject& model, int goat) {
  const math::Vec4 coat = common::goatFur(0).coat;
  paintTree(model, common::goatFur(goat), math::Vec3(coat.r, coat.g, coat.b));
}

void GoatFur::start() {
  scene::SceneObject* target = model ? model.get() : &object();
  paint(*target, common::GameRun::of(runtime()).goatnum);
}

}  // namespace hw::player
