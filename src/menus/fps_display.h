#pragma once
// The frame-time label of the play scene.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::scene {
class ImmediateDraw;
}

namespace hw::menus {

/// A frame-time label in the top-left corner.
class FPSDisplay : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "FPSDisplay";
  static void describe(scene::ClassBuilder<FPSDisplay>& c);

  void frameStep() override;
  void immediateDraw(scene::ImmediateDraw& canvas) override;

  /// The label's font size for a screen height: ((H / 2) × 2) / 25 in whole pixels.
  static int fontSizeFor(int screenHeight) { return ((screenHeight / 2) * 2) / 25; }

  float deltaTime = 0.0f;  // seconds, smoothed scaled frame time
};

}  // namespace hw::menus
