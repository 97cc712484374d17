/*
 * Paints the laid-out UI elements and the touch controls into an ImGui draw list. drawUi asks the
 * service for placed rectangles and picks a drawing routine by each element's type, while
 * drawTouchControls takes its geometry and state from TouchControls. Text from both, and from the
 * canvas labels, goes through alignedText. A draw list paints in the order of its calls, so fills
 * come before outlines and labels, and later elements cover earlier ones.
 */
#include "render/ui_drawer.h"

#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_service.h"
#include "platform/ui/ui_sprite.h"
#include "render/imgui_backends.h"
#include "render/touch_controls.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace hw::render {

namespace {

ImU32 toColor(const math::Vec4& c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

ImVec2 topLeft(const scene::ScreenRect& r) { return {r.x, r.y}; }
ImVec2 bottomRight(const scene::ScreenRect& r) { return {r.x + r.width, r.y + r.height}; }

/// Text placed inside `rect` by the alignment's row (upper/middle/lower) and column.
void alignedText(ImDrawList& list, const scene::ScreenRect& rect, std::string_view text, float size, ImU32 color,
                 ui::TextAlign align) {
  if (text.empty() || size <= 0.0f) return;
  ImFont* font = ImGui::GetFont();
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Measured without wrapping. The end pointer is passed along because a string_view need not end
  // in a null character.
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
  // The arithmetic relies on the enum running row by row, three columns to a row: index 5 gives
  // column 2 * 0.5 = 1 (right) and row 1 * 0.5 (middle).
  const int index = static_cast<int>(align);
  const float column = static_cast<float>(index % 3) * 0.5f;  // 0 left, 0.5 centre, 1 right
  const float row = static_cast<float>(index / 3) * 0.5f;     // NOLINT(bugprone-integer-division): 0 upper, 0.5 middle, 1 lower
  // Text larger than the rectangle is not clipped; the difference turns negative, so centred text
  // 140 wide in a width of 100 starts 20 to the left of it.
  const ImVec2 at{rect.x + (rect.width - extent.x) * column, rect.y + (rect.height - extent.y) * row};
  list.AddText(font, size, at, color, begin, end);
}

void star(ImDrawList& list, const scene::ScreenRect& r, ImU32 color) {
  // The centre sits below the middle because the lower tips reach down less far than the top one
  // reaches up. In a 100 x 100 square the star spans y from 5 to about 95.
  const ImVec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.55f};
  const float outer = 0.5f * std::min(r.width, r.height);
  const float inner = outer * 0.45f;
  ImVec2 points[10];
  for (int i = 0; i < 10; ++i) {
    // Starts straight up, as screen y grows downwards, and steps 36 degrees; even points are the
    // tips and odd ones the notches.
    const float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
    const float radius = i % 2 == 0 ? outer : inner;
    points[i] = {c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
  }
  // A fan from the centre fills a star, which is not convex.
  for (int i = 0; i < 10; ++i) list.AddTriangleFilled(c, points[i], points[(i + 1) % 10], color);
}

void shape(ImDrawList& list, ui::SpriteShape kind, const scene::ScreenRect& r, ImU32 color) {
  switch (kind) {
    case ui::SpriteShape::Rect: list.AddRectFilled(topLeft(r), bottomRight(r), color); break;
    case ui::SpriteShape::Circle:
      list.AddCircleFilled({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, 0.5f * std::min(r.width, r.height), color);
      break;
    case ui::SpriteShape::Star: star(list, r, color); break;
  }
}

void sprite(ImDrawList& list, const ui::UiSprite& s, const scene::ScreenRect& r) {
  // The empty colour goes under the whole shape first, and the filled part then covers its share.
  if (s.emptyColor.a > 0.0f) shape(list, s.shape, r, toColor(s.emptyColor));
  const scene::ScreenRect filled = s.filledPart(r);
  // Returning before the push keeps the clip stack balanced.
  if (filled.width <= 0.0f || filled.height <= 0.0f) return;
  // Clipping the full shape to the filled part fills circles and stars as well as bars.
  list.PushClipRect(topLeft(filled), bottomRight(filled), true);
  shape(list, s.shape, r, toColor(s.color));
  list.PopClipRect();
}

}  // namespace

// The font size is used as given, without the UI scale that drawUi applies to its text.
void ImGuiCanvas::label(const scene::ScreenRect& rect, std::string_view text, int fontSize, const math::Vec4& color) {
  alignedText(list_, rect, text, static_cast<float>(fontSize), toColor(color), ui::TextAlign::UpperLeft);
}

void drawUi(ImDrawList& list, const scene::SceneRuntime& runtime, const ui::UiService& service) {
  const float scale = ui::uiScale(service.screenSize());
  const ui::UiButton* held = service.heldButton();
  for (const ui::PlacedElement& p : service.layout(runtime)) {
    const scene::ScreenRect& r = p.rect;
    const ui::UiLook& look = p.element->look;  // an animation's size and tint (ui::UiAnimation)
    // A font size of 20 at UI scale 1.5 with an animation scale of 1.2 is drawn at 36.
    const float textScale = scale * look.scale;
    // The first matching cast wins, so a type derived from one tested earlier is drawn as that
    // one, and an element that matches none draws nothing.
    if (auto* panel = dynamic_cast<const ui::UiPanel*>(p.element)) {
      if (panel->color.a > 0.0f) list.AddRectFilled(topLeft(r), bottomRight(r), toColor(look.apply(panel->color)), 6.0f * scale);
    } else if (auto* s = dynamic_cast<const ui::UiSprite*>(p.element)) {
      sprite(list, *s, r);
    } else if (auto* b = dynamic_cast<const ui::UiButton*>(p.element)) {
      math::Vec4 face = look.apply(b->color);
      // Tested before the held state, so a disabled button only fades, never darkens: an alpha of
      // 0.8 becomes 0.36.
      if (!b->interactable) face.a *= 0.45f;
      else if (b == held) face = math::Vec4(math::Vec3(face) * 0.75f, face.a);
      list.AddRectFilled(topLeft(r), bottomRight(r), toColor(face), 8.0f * scale);
      alignedText(list, r, b->label, static_cast<float>(b->fontSize) * textScale, toColor(b->labelColor),
                  ui::TextAlign::MiddleCenter);
    } else if (auto* l = dynamic_cast<const ui::UiLabel*>(p.element)) {
      alignedText(list, r, l->text, static_cast<float>(l->fontSize) * textScale, toColor(look.apply(l->color)), l->alignment);
    }
  }
}

void drawTouchControls(ImDrawList& list, const TouchControls& controls) {
  if (!controls.enabled()) return;
  const ImU32 ring = IM_COL32(255, 255, 255, 70);
  const ImU32 knob = IM_COL32(255, 255, 255, 120);
  if (controls.stickShown()) {
    const math::Vec2 c = controls.stickCenter();
    const float reach = controls.stickRadius();
    list.AddCircleFilled({c.x, c.y}, reach, IM_COL32(0, 0, 0, 50));
    // Zero segments lets ImGui choose the count from the radius.
    list.AddCircle({c.x, c.y}, reach, ring, 0, 2.0f);
    const math::Vec2 v = controls.stickValue();
    // stickValue has y up, so y is subtracted to return to screen space. Its length is at most 1,
    // which keeps the knob's centre within the ring while its rim may reach 1.4 times the radius.
    // Inside the dead zone the knob rests in the middle.
    list.AddCircleFilled({c.x + v.x * reach, c.y - v.y * reach}, reach * 0.4f, knob);
  }
  for (size_t i = 0; i < controls.buttons().size(); ++i) {
    const math::Vec2 b = controls.buttonCenter(i);
    const float radius = controls.buttonRadius(i);
    list.AddCircleFilled({b.x, b.y}, radius, controls.buttonHeld(i) ? IM_COL32(255, 255, 255, 110) : IM_COL32(0, 0, 0, 70));
    list.AddCircle({b.x, b.y}, radius, ring, 0, 2.0f);
    // The square around the circle gives alignedText a box to centre in; a radius of 62 makes a
    // label 31 pixels high.
    const scene::ScreenRect r{b.x - radius, b.y - radius, radius * 2.0f, radius * 2.0f};
    alignedText(list, r, controls.buttons()[i].label, radius * 0.5f, IM_COL32(255, 255, 255, 200),
                ui::TextAlign::MiddleCenter);
  }
}

}  // namespace hw::render
