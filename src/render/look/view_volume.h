#pragma once
// What the camera and the sun can see, as tests on bounding spheres: the renderer drops an
// instance from a pass when its sphere lies wholly outside that pass's volume.

#include "platform/math/math.h"

#include <array>

namespace hw::render::look {

/// The six planes of a view-projection's clip volume, each normalised and facing inwards.
class ViewVolume {
 public:
  explicit ViewVolume(const math::Mat4& viewProjection);
  /// False only when the sphere is wholly outside one plane.
  bool touches(const math::Vec3& centre, float radius) const;

 private:
  std::array<math::Vec4, 6> planes_{};
};

/// A unit mesh's bounding sphere (centred on the origin, radius sqrt(3)/2) through `model`:
/// centre and a radius that covers any stretch of the columns.
struct Bounds {
  math::Vec3 centre;
  float radius;
};
Bounds boundsOf(const math::Mat4& model);

/// The sun's view for the shadow map: an orthographic box `radius` metres round `focus`,
/// deep enough along the light to catch casters up to `height` above the ground. The box's
/// centre snaps to whole texels of a `mapSize` map so the shadows keep still as the view moves.
math::Mat4 sunViewProjection(const math::Vec3& sunTravel, const math::Vec3& focus, float radius, int mapSize,
                             float height = 80.0f);

}  // namespace hw::render::look
