/*
 * Binds the line's switch, end points, width and colour to named fields; nothing is computed or
 * drawn here.
 */
#include "platform/graphics/line_shape.h"

#include "platform/scene/class_builder.h"

namespace hw::graphics {

void LineShape::describe(scene::ClassBuilder<LineShape>& c) {
  c.field("visible", &LineShape::visible)
      .field("point0", &LineShape::point0)
      .field("point1", &LineShape::point1)
      .field("width", &LineShape::width)
      .field("color", &LineShape::color);
}

}  // namespace hw::graphics
