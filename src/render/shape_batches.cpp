#include "render/shape_batches.h"

#include "platform/graphics/line_shape.h"
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"

namespace hw::render {

using graphics::ShapeKind;

void ShapeBatches::clear() {
  for (auto& batch : shapes_) batch.clear();
  particles_.clear();
}

size_t ShapeBatches::nonEmptyBatches() const {
  size_t n = particles_.empty() ? 0 : 1;
  for (const auto& batch : shapes_) n += batch.empty() ? 0 : 1;
  return n;
}

size_t ShapeBatches::shapeCount() const {
  size_t n = 0;
  for (const auto& batch : shapes_) n += batch.size();
  return n;
}

math::Mat4 ShapeBatches::segmentMatrix(const math::Vec3& a, const math::Vec3& b, float width) {
  const math::Vec3 d = b - a;
  const float length = glm::length(d);
  const math::Vec3 along = length > 1e-6f ? d / length : math::kUp;
  // Any side axis works for a square section; pick one not parallel to the segment.
  const math::Vec3 helper = std::abs(along.y) < 0.95f ? math::kUp : math::kRight;
  const math::Vec3 side = glm::normalize(glm::cross(helper, along));
  const math::Vec3 other = glm::cross(along, side);
  math::Mat4 m(1.0f);
  m[0] = math::Vec4(side * width, 0.0f);
  m[1] = math::Vec4(other * width, 0.0f);
  m[2] = math::Vec4(along * length, 0.0f);
  m[3] = math::Vec4((a + b) * 0.5f, 1.0f);
  return m;
}

void ShapeBatches::collect(const scene::SceneRuntime& runtime) {
  clear();
  for (const scene::SceneObject* root : runtime.roots()) collectTree(*root, math::Mat4(1.0f));
}

void ShapeBatches::collectTree(const scene::SceneObject& o, const math::Mat4& parentWorld) {
  if (!o.activeInHierarchy() || o.isTemplate()) return;
  // Walking down with the parent's matrix keeps this linear in the number of objects.
  const math::Mat4 world = parentWorld * glm::translate(math::Mat4(1.0f), o.localPosition()) *
                           glm::mat4_cast(o.localRotation()) * glm::scale(math::Mat4(1.0f), o.localScale());
  for (const auto& c : o.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* s = dynamic_cast<const graphics::ShapeRenderer*>(c.get())) {
      switch (s->kind) {
        case ShapeKind::Box: add(MeshKind::Box, world * s->localMatrix(), s->color); break;
        case ShapeKind::Sphere: add(MeshKind::Sphere, world * s->localMatrix(), s->color); break;
        case ShapeKind::Cylinder: add(MeshKind::Cylinder, world * s->localMatrix(), s->color); break;
        case ShapeKind::Plane: add(MeshKind::Plane, world * s->localMatrix(), s->color); break;
        case ShapeKind::Capsule: {
          const auto parts = s->capsuleParts();
          add(MeshKind::Cylinder, world * parts.body, s->color);
          add(MeshKind::Sphere, world * parts.top, s->color);
          add(MeshKind::Sphere, world * parts.bottom, s->color);
          break;
        }
      }
    } else if (auto* line = dynamic_cast<const graphics::LineShape*>(c.get())) {
      if (line->shown() && line->width > 0.0f)
        add(MeshKind::Box, segmentMatrix(line->point0, line->point1, line->width), line->color);
    } else if (auto* burst = dynamic_cast<const graphics::ParticleBurst*>(c.get())) {
      for (const auto& p : burst->particles()) {
        const float alpha = burst->alphaOf(p);
        if (alpha <= 0.0f) continue;
        particles_.push_back({p.position, burst->sizeOf(p), {burst->color.r, burst->color.g, burst->color.b, alpha}});
      }
    }
  }
  for (const scene::SceneObject* child : o.children()) collectTree(*child, world);
}

}  // namespace hw::render
