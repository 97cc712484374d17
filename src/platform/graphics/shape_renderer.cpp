/*
 * Converts shape kinds between names, numbers and the enum, and builds the matrices that place
 * unit meshes in object space. The codec at the end accepts a kind in either written form and
 * throws a FieldError for a name or number outside the list.
 */
#include "platform/graphics/shape_renderer.h"

#include "platform/scene/class_builder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace hw::graphics {

namespace {
// Indexed by the enum's value, so the order must match ShapeKind.
constexpr std::array<std::string_view, 5> kKindNames{"box", "capsule", "sphere", "cylinder", "plane"};
}

std::optional<ShapeKind> shapeKindFromName(std::string_view name) {
  for (size_t i = 0; i < kKindNames.size(); ++i)
    if (kKindNames[i] == name) return static_cast<ShapeKind>(i);
  return std::nullopt;
}

std::string_view shapeKindName(ShapeKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

math::Mat4 ShapeRenderer::localMatrix() const {
  math::Vec3 s = size;
  if (kind == ShapeKind::Plane) s.y = 1.0f;  // flat: its thickness is not a size
  return glm::scale(glm::translate(math::Mat4(1.0f), center), s);
}

// Size (1, 2, 1) gives a body 1 high with balls centred at +0.5 and -0.5, so the whole spans -1 to
// 1. With size.y at or below the diameter the body height is 0 and the two balls coincide.
ShapeRenderer::CapsuleParts ShapeRenderer::capsuleParts() const {
  const float diameter = size.x;
  const float height = std::max(size.y, diameter);
  const float bodyHeight = height - diameter;
  const math::Mat4 base = glm::translate(math::Mat4(1.0f), center);
  const math::Vec3 ball{diameter, diameter, size.z};
  CapsuleParts parts;
  parts.body = glm::scale(base, {diameter, bodyHeight, size.z});
  parts.top = glm::scale(glm::translate(base, {0.0f, bodyHeight * 0.5f, 0.0f}), ball);
  parts.bottom = glm::scale(glm::translate(base, {0.0f, -bodyHeight * 0.5f, 0.0f}), ball);
  return parts;
}

void ShapeRenderer::describe(scene::ClassBuilder<ShapeRenderer>& c) {
  c.field("kind", &ShapeRenderer::kind)
      .field("size", &ShapeRenderer::size)
      .field("center", &ShapeRenderer::center)
      .field("color", &ShapeRenderer::color);
}

}  // namespace hw::graphics

namespace hw::scene {

void FieldCodec<graphics::ShapeKind>::load(graphics::ShapeKind& v, const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_string()) {
    auto kind = graphics::shapeKindFromName(j.get<std::string>());
    if (!kind) throw FieldError("expects one of \"box\", \"capsule\", \"sphere\", \"cylinder\", \"plane\"");
    v = *kind;
    return;
  }
  int index = 0;
  FieldCodec<int>::load(index, j, ctx);
  // Plane serves as the upper bound, so it has to stay the last enumerator.
  if (index < 0 || index > static_cast<int>(graphics::ShapeKind::Plane))
    throw FieldError("expects a shape kind 0 ... 4 or its name (\"box\" ...)");
  v = static_cast<graphics::ShapeKind>(index);
}

}  // namespace hw::scene
