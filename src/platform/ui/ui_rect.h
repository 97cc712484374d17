#pragma once
// Where a UI element sits: an anchor point on its parent's rectangle (the screen, or the
// nearest ancestor object that has a UI element), a pivot on its own rectangle that is put
// on the anchor, an offset and a size. Offsets and sizes are in pixels of a 1280 x 720
// reference screen, scaled uniformly to the real one so the layout keeps its proportions.

#include "platform/math/math.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/immediate_draw.h"

namespace hw::ui {

using scene::ImmediateDraw;
using scene::RecordingDraw;
using scene::ScreenRect;

inline constexpr math::Vec2 kReferenceResolution{1280.0f, 720.0f};

/// Reference pixels to screen pixels: the smaller of the two axis ratios, so a wide or a
/// tall window never pushes an element off screen.
float uiScale(math::Vec2 screenSize);

struct UiRect {
  math::Vec2 anchor{0.5f, 0.5f};  // 0..1 across the parent, (0, 0) top left
  math::Vec2 pivot{0.5f, 0.5f};   // 0..1 across this rect, the point placed on the anchor
  math::Vec2 offset{0.0f, 0.0f};  // reference pixels from the anchor, +x right, +y down
  math::Vec2 size{160.0f, 48.0f}; // reference pixels

  /// The screen rectangle inside `parent` at `scale` screen pixels per reference pixel.
  ScreenRect place(const ScreenRect& parent, float scale) const;
};

inline bool contains(const ScreenRect& r, math::Vec2 p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

}  // namespace hw::ui

namespace hw::scene {

/// {"anchor": [x, y], "pivot": [x, y], "offset": [x, y], "size": [w, h]}; each key is
/// optional, and a missing pivot takes the anchor's value (so an element anchored to a
/// corner sits inside that corner).
template <>
struct FieldCodec<ui::UiRect> {
  static void load(ui::UiRect& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const ui::UiRect& s, ui::UiRect& d, const CopyContext&) { d = s; }
};

}  // namespace hw::scene
