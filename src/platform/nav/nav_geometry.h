#pragma once
// What the navigation mesh is built from: the scene's static colliders as world-space
// triangles with an area each, and the area volumes that repaint the ground inside them.

#include "platform/math/math.h"
#include "platform/nav/nav_area.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::nav {

/// Recast's area id of a triangle or volume. Where two surfaces touch, Recast keeps the higher
/// id, so the ids rank what wins: an obstacle's top over a sidewalk over a crossing over a road.
using AreaId = uint8_t;
inline constexpr AreaId kObstacle = 0;      // not walkable
inline constexpr AreaId kObstacleTop = 63;  // an obstacle's walkable-looking top; cleared once rasterised
AreaId areaId(Area area);
/// The area of a walkable id; nullopt for the obstacle ids.
std::optional<Area> areaOfId(AreaId id);

struct AreaVolume {
  std::vector<float> footprint;  // x, y, z per corner of the convex outline (y unused)
  float minY = 0.0f;             // metres
  float maxY = 0.0f;             // metres
  AreaId area = kObstacle;
};

/// A box collider, filled as a solid: Recast sees triangles as hollow shells, and the ground
/// inside a building must not be walkable.
struct SolidBox {
  math::Mat4 toWorld{1.0f};  // maps the unit box -0.5 ... 0.5 to the collider in the world
  AreaId area = kObstacle;
};

struct NavGeometry {
  std::vector<float> vertices;  // x, y, z per vertex, world space, metres
  std::vector<int> triangles;   // three vertex indices each
  std::vector<AreaId> areas;    // per triangle
  std::vector<AreaVolume> volumes;
  std::vector<SolidBox> boxes;
  math::Vec3 min{0.0f}, max{0.0f};  // bounds of the vertices

  size_t triangleCount() const { return areas.size(); }
  bool walkable() const;  // some triangle has an area
  void addBox(const math::Mat4& world, const math::Vec3& center, const math::Vec3& size, AreaId area);
  void addMesh(const math::Mat4& world, const std::vector<math::Vec3>& vertices, const std::vector<int>& triangles,
               AreaId area);
};

/// Reads the enabled, non-trigger static box and mesh colliders of the scene's active objects
/// (those with no PhysicsBody above them) and the NavArea volumes. Problems in the content (an
/// unknown area name, a mesh index out of range) are logged with the object's path and the
/// part is left out.
NavGeometry collectGeometry(const scene::SceneRuntime& runtime);

}  // namespace hw::nav
