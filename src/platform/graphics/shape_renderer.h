#pragma once
// Draws a simple solid shape on its object: the city, the goat model and every prop are
// built from these. The renderer batches all shapes of a kind into one instanced draw.

#include "platform/scene/field_codec.h"
#include "platform/math/math.h"
#include "platform/scene/class_info.h"
#include "platform/scene/component.h"

#include <optional>
#include <string_view>

namespace hw::graphics {

enum class ShapeKind { Box, Capsule, Sphere, Cylinder, Plane };

/// "box", "capsule", "sphere", "cylinder", "plane"; nothing for another name.
std::optional<ShapeKind> shapeKindFromName(std::string_view name);
std::string_view shapeKindName(ShapeKind kind);

}  // namespace hw::graphics

namespace hw::scene {

/// A shape kind is written by name ("box") or by number (0 = box ... 4 = plane).
template <>
struct FieldCodec<graphics::ShapeKind> {
  static void load(graphics::ShapeKind& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const graphics::ShapeKind& s, graphics::ShapeKind& d, const CopyContext&) { d = s; }
};

}  // namespace hw::scene

namespace hw::graphics {

class ShapeRenderer : public scene::Component {
 public:
  static constexpr std::string_view kTypeName = "ShapeRenderer";
  static void describe(scene::ClassBuilder<ShapeRenderer>& c);

  /// The material colour; behaviours swap it at run time (a hit flash, a selected goat).
  void setColor(const math::Vec4& c) { color = c; }
  const math::Vec4& materialColor() const { return color; }

  /// Shape space to object space: the unit mesh of the kind (centred on the origin, one
  /// metre across) moved to `center` and stretched to `size`. A capsule is drawn as a
  /// cylinder and two spheres, see capsuleParts().
  math::Mat4 localMatrix() const;

  struct CapsuleParts {
    math::Mat4 body;    // unit cylinder to object space
    math::Mat4 top;     // unit sphere to object space
    math::Mat4 bottom;  // unit sphere to object space
  };
  /// A capsule along local Y: diameter size.x (depth size.z), total height size.y
  /// (never less than the diameter).
  CapsuleParts capsuleParts() const;

  ShapeKind kind = ShapeKind::Box;
  math::Vec3 size{1.0f};                          // metres: box extents; sphere/cylinder diameters and height; plane x by z
  math::Vec3 center{0.0f};                        // metres, offset in the object's space
  math::Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};       // RGBA 0..1
};

}  // namespace hw::graphics
