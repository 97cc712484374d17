/*
 * Answers walkability questions from the navigation mesh when one is loaded, and otherwise from
 * the listed rectangles. The choice is made anew on each call, so results can change source once a
 * mesh appears.
 */
#include "city/walk_area.h"

#include "platform/nav/nav_mesh_service.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <limits>

namespace hw::city {

void WalkArea::describe(scene::ClassBuilder<WalkArea>& c) {
  c.field("rects", &WalkArea::rects).field("height", &WalkArea::height);
}

const nav::NavMeshService* WalkArea::mesh() const {
  const auto* service = runtime().service<nav::NavMeshService>();
  // A service without a mesh counts as none, which selects the rectangles.
  return service && service->hasMesh() ? service : nullptr;
}

std::vector<math::Vec3> WalkArea::triangulationVertices() const {
  // The scene's navigation mesh when it has one; the rectangles stand in without it.
  if (const nav::NavMeshService* m = mesh()) return m->triangulation().vertices;
  std::vector<math::Vec3> out;
  out.reserve(rects.size() * 4);
  for (const math::Vec4& r : rects) {
    // The vector's y and w hold Z values; the height comes from the field.
    out.emplace_back(r.x, height, r.y);
    out.emplace_back(r.z, height, r.y);
    out.emplace_back(r.z, height, r.w);
    out.emplace_back(r.x, height, r.w);
  }
  return out;
}

std::optional<math::Vec3> WalkArea::samplePosition(const math::Vec3& p, float maxDistance, int areaMask) const {
  if (const nav::NavMeshService* m = mesh()) {
    auto hit = m->nearestPoint(p, maxDistance, static_cast<uint32_t>(areaMask));
    return hit ? std::optional<math::Vec3>(hit->position) : std::nullopt;
  }
  // The rectangles are all sidewalk, so a mask without that bit finds nothing.
  if ((areaMask & kSidewalk) == 0) return std::nullopt;
  std::optional<math::Vec3> best;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const math::Vec4& r : rects) {
    // Clamping gives the rectangle's closest point, and min/max accept corners in either order.
    // For (0, 0, 10, 2) at height 0, the point (12, 0, 1) yields (10, 0, 1), 2 m away.
    const math::Vec3 q(std::clamp(p.x, std::min(r.x, r.z), std::max(r.x, r.z)), height,
                       std::clamp(p.z, std::min(r.y, r.w), std::max(r.y, r.w)));
    const float d = glm::distance(p, q);
    if (d <= maxDistance && d < bestDistance) {
      bestDistance = d;
      best = q;
    }
  }
  return best;
}

}  // namespace hw::city
