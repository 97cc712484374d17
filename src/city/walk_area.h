#pragma once
// Where people may walk: flat rectangles (the sidewalks) at a height. It answers the two
// questions a pedestrian asks of a navigation mesh: the vertices of its triangulation and the
// nearest walkable point to a position within a distance.

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <optional>
#include <vector>

namespace hw::nav {
class NavMeshService;
}

namespace hw::city {

class WalkArea : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "WalkArea";
  static void describe(scene::ClassBuilder<WalkArea>& c);

  /// Area bit of the sidewalks, the only walkable kind here.
  static constexpr int kSidewalk = 1;

  std::vector<math::Vec4> rects;  // (minX, minZ, maxX, maxZ), metres, world space
  float height = 0.0f;            // metres: the walking surface

  /// The corners of every rectangle: the vertices of the area's two triangles each.
  std::vector<math::Vec3> triangulationVertices() const;
  /// The nearest walkable point to `p` no further than `maxDistance`, on an area in `areaMask`.
  std::optional<math::Vec3> samplePosition(const math::Vec3& p, float maxDistance, int areaMask) const;

 private:
  const nav::NavMeshService* mesh() const;
};

}  // namespace hw::city
