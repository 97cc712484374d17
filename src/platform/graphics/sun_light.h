#pragma once
// The scene's sun: one directional light plus a sky/ground ambient. The renderer uses the
// first active one it finds, or these defaults when a scene has none.

#include "platform/math/math.h"
#include "platform/scene/class_info.h"
#include "platform/scene/component.h"

namespace hw::graphics {

class SunLight : public scene::Component {
 public:
  static constexpr std::string_view kTypeName = "SunLight";
  static void describe(scene::ClassBuilder<SunLight>& c);

  /// The way the light travels, normalised; `direction` if set, else the object's forward.
  math::Vec3 worldDirection() const;

  math::Vec3 direction{-0.35f, -0.85f, 0.4f};         // world, the way the light travels; zero = the object's forward
  math::Vec4 color{1.0f, 0.95f, 0.85f, 1.0f};         // RGB 0..1
  float intensity = 1.0f;                             // 0 ... about 2
  math::Vec4 skyAmbient{0.46f, 0.54f, 0.66f, 1.0f};   // RGB 0..1, light from above
  math::Vec4 groundAmbient{0.30f, 0.27f, 0.24f, 1.0f};// RGB 0..1, light bounced from below
};

}  // namespace hw::graphics
