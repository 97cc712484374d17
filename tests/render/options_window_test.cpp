// The options panel laid out by Dear ImGui without a window: at every supported window size it
// lies whole on screen and holds everything it draws, so no label is cut.
#include "render/options_window.h"

#include "platform/scene/scene_runtime.h"
#include "platform/ui/register_components.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_rect.h"
#include "render/imgui_backends.h"
#include "render/ui_font.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui/imgui_internal.h>

#include <string>

namespace hw::render {
namespace {

class OptionsPanelLayout : public ::testing::Test {
 protected:
  OptionsPanelLayout() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    loadUiFont();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas, as a renderer would
  }
  ~OptionsPanelLayout() override { ImGui::DestroyContext(); }

  /// Draws a few frames at `size` (the panel sizes itself to its content on the first ones).
  ImGuiWindow* drawAt(OptionsWindow& options, math::Vec2 size) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(size.x, size.y);
    io.DeltaTime = 1.0f / 60.0f;
    for (int i = 0; i < 4; ++i) {
      ImGui::NewFrame();
      options.draw(ui::uiScale(size), [](bool) {});
      ImGui::Render();
    }
    return ImGui::FindWindowByName("Options");
  }

  hw::testing::TempDir dir{"hornwild-options-panel"};
};

TEST_F(OptionsPanelLayout, ThePanelIsWholeOnScreenAndHoldsItsLabelsAtEverySize) {
  OptionsWindow options(dir / "options.json");
  options.openPanel();
  for (const math::Vec2 size : {math::Vec2{800, 480}, math::Vec2{1280, 720}, math::Vec2{3840, 2160}}) {
    const std::string where = std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
    ImGuiWindow* w = drawAt(options, size);
    ASSERT_NE(w, nullptr) << where;
    EXPECT_GE(w->Pos.x, 0.0f) << where;
    EXPECT_GE(w->Pos.y, 0.0f) << where;
    EXPECT_LE(w->Pos.x + w->Size.x, size.x) << where;
    EXPECT_LE(w->Pos.y + w->Size.y, size.y) << where;
    // What the panel drew fits inside it: a label running past the edge is cut there.
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    EXPECT_LE(w->ContentSize.x + 2.0f * pad.x, w->Size.x + 1.0f) << where << ": content runs past the right edge";
    EXPECT_LE(w->ContentSize.y, w->ContentRegionRect.GetHeight() + 1.0f) << where << ": content runs past the bottom";
    EXPECT_FALSE(w->ScrollbarY) << where;
    // The panel's text grows with the window, so it reads the same at every size.
    EXPECT_GT(w->FontWindowScale * kUiFontBakeSize, 0.02f * size.y) << where;
  }
}

TEST(OptionsPanelButton, OpensThePanelOnceEvenWhenTheButtonHasOtherHandlers) {
  hw::testing::TempDir dir("hornwild-options-button");
  scene::SceneRuntime runtime;
  ui::registerClasses(runtime.classes());
  ASSERT_TRUE(runtime.loadSceneFromText(
      R"({"objects": [{"name": "Menu", "children": [{"name": "OptionsButton", "components": [{"type": "UiButton"}]}]}]})",
      "menu.json", "MainMenu"))
      << runtime.lastLoadError();
  auto* button = runtime.findByName("Menu/OptionsButton")->component<ui::UiButton>();
  int advertsAsked = 0;
  button->addHandler([&] { ++advertsAsked; });  // as an advert trigger on the press does
  OptionsWindow options(dir / "options.json");
  for (int i = 0; i < 3; ++i) options.update(runtime);  // every frame
  EXPECT_EQ(button->handlerCount(), 2u) << "hooked more than once, or not at all";
  EXPECT_FALSE(options.panelOpen());
  button->press();
  EXPECT_TRUE(options.panelOpen());
  EXPECT_EQ(advertsAsked, 1);
}

}  // namespace
}  // namespace hw::render
