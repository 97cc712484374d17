#pragma once
// A two-point line drawn in the world (the rope): point 0 to point 1, with a visibility switch.

#include "platform/math/math.h"
#include "platform/scene/class_info.h"
#include "platform/scene/component.h"

namespace hw::graphics {

class LineShape : public scene::Component {
 public:
  static constexpr std::string_view kTypeName = "LineShape";
  static void describe(scene::ClassBuilder<LineShape>& c);

  /// Drawn only when the component is enabled, its object active and `visible` set.
  bool shown() const { return visible && isActiveAndEnabled(); }
  void setPoint(int index, const math::Vec3& p) { (index == 0 ? point0 : point1) = p; }
  const math::Vec3& point(int index) const { return index == 0 ? point0 : point1; }

  bool visible = false;
  math::Vec3 point0{0.0f};                        // world position
  math::Vec3 point1{0.0f};                        // world position
  float width = 0.05f;                            // metres
  math::Vec4 color{0.85f, 0.75f, 0.45f, 1.0f};    // linear RGBA
};

}  // namespace hw::graphics
