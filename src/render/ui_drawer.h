#pragma once
// Draws the scene's UI elements, the on-screen controls and the behaviours' immediate-mode
// labels into Dear ImGui's foreground draw list. Call between ImGui::NewFrame and ImGui::Render.

#include "platform/scene/immediate_draw.h"

struct ImDrawList;

namespace hw::scene {
class SceneRuntime;
}
namespace hw::ui {
class UiService;
}

namespace hw::render {

class TouchControls;

/// The immediate-mode draw hook's canvas in window mode.
class ImGuiCanvas final : public scene::ImmediateDraw {
 public:
  explicit ImGuiCanvas(ImDrawList& list) : list_(list) {}
  void label(const scene::ScreenRect& rect, std::string_view text, int fontSize, const math::Vec4& color) override;

 private:
  ImDrawList& list_;
};

/// Panels, sprites, buttons and labels in layout order; `held` is drawn pressed.
void drawUi(ImDrawList& list, const scene::SceneRuntime& runtime, const ui::UiService& service);
void drawTouchControls(ImDrawList& list, const TouchControls& controls);

}  // namespace hw::render
