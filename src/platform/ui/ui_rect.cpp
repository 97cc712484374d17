/*
 * Places UI rectangles on screen and loads them from scene JSON. The scale from uiScale converts
 * reference pixels, while anchors and pivots are fractions of the parent's and the element's own
 * size.
 */
#include "platform/ui/ui_rect.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace hw::ui {

float uiScale(math::Vec2 screenSize) {
  // A 1920 x 720 screen has ratios 1.5 and 1, so the scale is 1.
  return std::max(0.0f, std::min(screenSize.x / kReferenceResolution.x, screenSize.y / kReferenceResolution.y));
}

ScreenRect UiRect::place(const ScreenRect& parent, float scale) const {
  const math::Vec2 at{parent.x + anchor.x * parent.width, parent.y + anchor.y * parent.height};
  const math::Vec2 s = size * scale;
  // With anchor and pivot (1, 1), offset (-10, -10), size 160 x 48 and scale 1 in a 1280 x 720
  // parent, this gives (1110, 662).
  const math::Vec2 topLeft = at + offset * scale - pivot * s;
  return {topLeft.x, topLeft.y, s.x, s.y};
}

}  // namespace hw::ui

namespace hw::scene {

namespace {
math::Vec2 readVec2(const nlohmann::json& j, const char* key) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    throw FieldError(std::string("'") + key + "' expects a list of two numbers [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}
}  // namespace

void FieldCodec<ui::UiRect>::load(ui::UiRect& v, const nlohmann::json& j, LoadContext&) {
  if (!j.is_object())
    throw FieldError(R"(expects {"anchor": [x, y], "pivot": [x, y], "offset": [x, y], "size": [w, h]})");
  // Filling a copy leaves `v` untouched if a key throws.
  ui::UiRect r = v;
  bool pivotGiven = false;
  for (const auto& [key, value] : j.items()) {
    if (key == "anchor") {
      r.anchor = readVec2(value, "anchor");
    } else if (key == "pivot") {
      r.pivot = readVec2(value, "pivot");
      pivotGiven = true;
    } else if (key == "offset") {
      r.offset = readVec2(value, "offset");
    } else if (key == "size") {
      r.size = readVec2(value, "size");
    } else {
      throw FieldError("unknown key '" + key + "' (a rect has anchor, pivot, offset, size)");
    }
  }
  // Done after the loop so key order does not matter.
  if (!pivotGiven && j.contains("anchor")) r.pivot = r.anchor;
  v = r;
}

}  // namespace hw::scene
