#include "render/shape_batches.h"

#include "platform/graphics/line_shape.h"
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"
#include "render/look/materials.h"
#include "render/look/street_dressing.h"

#include <algorithm>
#include <cmath>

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

math::Vec3 ShapeBatches::saggingPoint(const math::Vec3& a, const math::Vec3& b, float sag, float t) {
  return glm::mix(a, b, t) - math::kUp * (4.0f * sag * t * (1.0f - t));
}

float ShapeBatches::ropeSagOf(const math::Vec3& a, const math::Vec3& b) {
  const math::Vec3 d = b - a;
  const float span = glm::length(d);
  if (span < 1e-4f) return 0.0f;
  const float level = 1.0f - std::abs(d.y) / span;  // 1 when level, 0 when straight up
  return std::min(0.035f * span, 0.6f) * (0.3f + 0.7f * level);
}

namespace {

using look::Material;

const math::Vec3 kSmoke{0.22f, 0.21f, 0.2f};
constexpr float kFlashTime = 0.18f;  // seconds the flash of an explosion lasts

math::Vec4 lookOf(Material m, float a = 0.0f) { return {static_cast<float>(m), a, 0.0f, 0.0f}; }

/// A stable 0 ... 1 number from a place, for styles that should not change frame to frame.
float styleOf(const math::Vec3& p) {
  const float h = std::sin(std::floor(p.x) * 12.9898f + std::floor(p.z) * 78.233f) * 43758.5453f;
  return h - std::floor(h);
}

/// A vehicle is an object with wheels among its children.
bool hasWheels(const scene::SceneObject& o) {
  return std::ranges::any_of(o.children(), [](const scene::SceneObject* c) { return c->name().starts_with("Wheel"); });
}

}  // namespace

float ShapeBatches::vehicleGlassOf(const scene::SceneObject& o, const graphics::ShapeRenderer& s) {
  if (o.name() == "Windscreen") return 1.0f;  // a bike's
  const bool high = s.center.y >= 1.0f && s.size.x >= 1.2f;
  if (!high || !hasWheels(o)) return -1.0f;
  if (s.size.z <= 0.1f) return 1.0f;                                  // the windscreen, a thin pane
  if (s.size.z >= 1.5f && s.size.y < 0.8f) return 0.0f;               // the cabin over the body
  return -1.0f;
}

void ShapeBatches::collect(const scene::SceneRuntime& runtime, const CollectOptions& options) {
  clear();
  options_ = options;
  for (const scene::SceneObject* root : runtime.roots()) collectTree(*root, math::Mat4(1.0f));
}

void ShapeBatches::collectTree(const scene::SceneObject& o, const math::Mat4& parentWorld) {
  if (!o.activeInHierarchy() || o.isTemplate()) return;
  // Walking down with the parent's matrix keeps this linear in the number of objects.
  math::Mat4 world = parentWorld * glm::translate(math::Mat4(1.0f), o.localPosition()) *
                     glm::mat4_cast(o.localRotation()) * glm::scale(math::Mat4(1.0f), o.localScale());
  if (options_.dressing && o.parent() && o.name().starts_with("Wheel")) spinWheel(world, parentWorld);
  for (const auto& c : o.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* s = dynamic_cast<const graphics::ShapeRenderer*>(c.get())) {
      switch (s->kind) {
        case ShapeKind::Box: {
          const math::Mat4 m = world * s->localMatrix();
          add(MeshKind::Box, m, s->color, lookOfBox(o, *s, m));
          break;
        }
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
      if (line->shown() && line->width > 0.0f) {
        if (!options_.ropeSag) {
          add(MeshKind::Box, segmentMatrix(line->point0, line->point1, line->width), line->color);
        } else {
          // A round, slightly thicker rope that hangs a little between its ends.
          constexpr int kLinks = 10;
          const float sag = ropeSagOf(line->point0, line->point1);
          const float thick = std::max(line->width, 0.06f);
          for (int i = 0; i < kLinks; ++i) {
            const math::Vec3 a = saggingPoint(line->point0, line->point1, sag, static_cast<float>(i) / kLinks);
            const math::Vec3 b = saggingPoint(line->point0, line->point1, sag, static_cast<float>(i + 1) / kLinks);
            // The unit cylinder runs along Y; the segment matrix puts its length on Z.
            const math::Mat4 seg = segmentMatrix(a, b, thick) * glm::rotate(math::Mat4(1.0f), glm::radians(90.0f), math::kRight);
            add(MeshKind::Cylinder, seg, line->color);
          }
        }
      }
    } else if (auto* burst = dynamic_cast<const graphics::ParticleBurst*>(c.get())) {
      // A fiery burst (an explosion) burns out into smoke and opens with a flash.
      const math::Vec4& c = burst->color;
      // A stream (a jet's flame) is fire too, but never flashes.
      const bool fiery = options_.dressing && !burst->streaming() && c.r > 0.8f && c.g < 0.7f && c.b < 0.3f &&
                         burst->lifetime > 0.0f;
      float youngest = burst->lifetime;
      math::Vec3 centre(0.0f);
      int alive = 0;
      for (const auto& p : burst->particles()) {
        const float alpha = burst->alphaOf(p);
        if (alpha <= 0.0f) continue;
        math::Vec3 rgb(c.r, c.g, c.b);
        float size = burst->sizeOf(p);
        if (burst->streaming() && burst->lifetime > 0.0f) {
          // A flame is white-hot where it leaves the nozzle and reddens as it thins out.
          const float age = p.age / burst->lifetime;
          rgb = glm::mix(glm::mix(math::Vec3(1.0f, 0.92f, 0.6f), rgb, glm::smoothstep(0.0f, 0.25f, age)),
                         math::Vec3(0.75f, 0.15f, 0.04f), glm::smoothstep(0.55f, 1.0f, age));
        }
        if (fiery) {
          const float age = p.age / burst->lifetime;
          rgb = glm::mix(rgb, kSmoke, glm::smoothstep(0.15f, 0.7f, age));
          size *= 1.0f + 1.5f * age;  // smoke spreads as it cools
          youngest = std::min(youngest, p.age);
          centre += p.position;
          ++alive;
        }
        particles_.push_back({p.position, size, {rgb, alpha}});
      }
      if (fiery && alive > 0 && youngest < kFlashTime) {
        const float t = youngest / kFlashTime;
        centre /= static_cast<float>(alive);
        particles_.push_back({centre, burst->size * 14.0f * (0.6f + 0.4f * t), {1.0f, 0.93f, 0.7f, 0.9f * (1.0f - t)}});
      }
    }
  }
  for (const scene::SceneObject* child : o.children()) collectTree(*child, world);
}

void ShapeBatches::spinWheel(math::Mat4& world, const math::Mat4& vehicle) {
  // The distance the vehicle has come along its own forward axis, over the tyre's radius:
  // turns the wheel as it rolls, without keeping anything from frame to frame.
  constexpr float kTyreRadius = 0.35f;  // metres, the vehicles' wheels
  const math::Vec3 forward(vehicle[2]);
  const float length = glm::length(forward);
  if (length < 1e-6f) return;
  const float angle = glm::dot(math::Vec3(vehicle[3]), forward / length) / kTyreRadius;
  // The wheel's cylinder axis (its Y) is the axle; a hub cross shows the turn from the side.
  // Rolling ahead turns the top of the wheel forwards.
  world = world * glm::rotate(math::Mat4(1.0f), -angle, math::kUp);
  const math::Vec4 hub{0.62f, 0.63f, 0.66f, 1.0f};
  add(MeshKind::Box, world * glm::scale(math::Mat4(1.0f), {0.46f, 0.27f, 0.1f}), hub);
  add(MeshKind::Box, world * glm::scale(math::Mat4(1.0f), {0.1f, 0.27f, 0.46f}), hub);
}

math::Vec4 ShapeBatches::lookOfBox(const scene::SceneObject& o, const graphics::ShapeRenderer& s, const math::Mat4& model) {
  if (o.hasTag("building")) {
    // The walls; the flat box on top is the roof's edge and stays plain.
    if (s.size.y >= 2.5f) return lookOf(Material::Facade, styleOf(math::Vec3(model[3])));
    return {};
  }
  const std::string& name = o.name();
  if (name == "LampX" || name == "LampZ") {
    // The lamp faces the traffic that comes to its corner: the face pointing away from the
    // crossing, whose centre is the post's parent. A post at the centre shows both faces.
    const int axis = s.size.x < s.size.z ? 0 : 2;
    float side = 0.0f;
    if (const scene::SceneObject* post = o.parent()) {
      const float offset = post->localPosition()[axis];
      side = offset > 0.01f ? 1.0f : (offset < -0.01f ? -1.0f : 0.0f);
    }
    return {static_cast<float>(Material::Signal), static_cast<float>(axis), side, 0.0f};
  }
  if (name == "Streets") return lookOf(Material::Asphalt);
  if (options_.vehicleGlass)
    if (const float glass = vehicleGlassOf(o, s); glass >= 0.0f) return lookOf(Material::VehicleGlass, glass);
  if (!o.hasTag("Street")) return {};
  if (name == "Ground") {
    if (options_.dressing) look::dressWorldEdge(model, shapes_);
    return lookOf(Material::Ground);
  }
  if (name == "Sidewalk") {
    if (options_.dressing) look::dressSidewalk(model, shapes_);
    return lookOf(Material::Paving);
  }
  return {};
}

}  // namespace hw::render
