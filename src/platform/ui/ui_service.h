#pragma once
// Runs the scene's UI: lays the elements out on the screen, presses buttons clicked by
// object path (input scripts, tests) and buttons tapped with the pointer (window clicks,
// touches). It needs no window: headless runs click their buttons the same way.

#include "platform/math/math.h"
#include "platform/scene/object_ref.h"
#include "platform/scene/service.h"
#include "platform/scene/immediate_draw.h"
#include "platform/ui/ui_rect.h"

#include <string_view>
#include <vector>

namespace hw::scene {
class SceneObject;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::ui {

class UiElement;
class UiButton;

/// An element with its place on screen, in draw order.
struct PlacedElement {
  UiElement* element;
  ScreenRect rect;
};

class UiService final : public scene::Service {
 public:
  /// Window mode sets the real size each frame; headless keeps 1280 x 720.
  void setScreenSize(math::Vec2 size) { screenSize_ = size; }
  math::Vec2 screenSize() const { return screenSize_; }

  /// Every shown element (active in the hierarchy, enabled) with its screen rectangle, in
  /// draw order: scene order, a parent before its children.
  std::vector<PlacedElement> layout(const scene::SceneRuntime& runtime) const;

  /// The button a tap at `point` (screen pixels) reaches, or nullptr: the elements are hit
  /// front to back, and the first one under the point that takes taps (a button, a drawn
  /// panel or sprite; not text) decides. A popup over a button keeps the button's taps.
  UiButton* buttonAt(const scene::SceneRuntime& runtime, math::Vec2 point) const;

  /// Whether something in front of `button` that takes taps covers its centre.
  bool coveredAt(const scene::SceneRuntime& runtime, const UiButton& button) const;

  /// Presses the button on the object at `path` if it is active in the hierarchy, enabled,
  /// interactable and not covered by a panel in front of it (as a tap would find it); false
  /// (logged) otherwise. A hidden panel's buttons do nothing.
  bool click(scene::SceneRuntime& runtime, std::string_view path);

  /// The button the pointer went down on and is still held over, for a pressed look.
  UiButton* heldButton() const;

  /// Presses this frame's scripted clicks, then a pointer tap (down and up on the same button).
  void beginFrame(scene::SceneRuntime& runtime) override;
  void sceneUnloading(scene::SceneRuntime&) override { pointerButton_ = nullptr; }

 private:
  math::Vec2 screenSize_ = {1280.0f, 720.0f};
  scene::ComponentRef<UiButton> pointerButton_;  // the button the pointer went down on
};

}  // namespace hw::ui
