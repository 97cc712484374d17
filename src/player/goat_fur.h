#pragma once
// Paints the goat model in the fur of the goat chosen in the shop (GameRun::goatnum): the coat
// where the model wears goat 0's coat, the shade on its belly and legs. Only the look changes.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::player {

class GoatFur : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GoatFur";
  static void describe(scene::ClassBuilder<GoatFur>& c);

  void start() override;
  /// Paints `model` in goat `goat`'s fur (common::goatFur).
  static void paint(scene::SceneObject& model, int goat);

  scene::ObjectRef model;  // the goat model's root; none = this object
};

}  // namespace hw::player
