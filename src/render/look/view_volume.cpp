#include "render/look/view_volume.h"

#include <algorithm>
#include <cmath>

namespace hw::render::look {

ViewVolume::ViewVolume(const math::Mat4& m) {
  // Rows of the matrix: a point p is inside when -w <= x, y, z <= w (GL clip volume).
  const auto row = [&m](int r) { return math::Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  const math::Vec4 x = row(0), y = row(1), z = row(2), w = row(3);
  planes_ = {w + x, w - x, w + y, w - y, w + z, w - z};
  for (math::Vec4& p : planes_) {
    const float n = glm::length(math::Vec3(p));
    if (n > 0.0f) p /= n;
  }
}

bool ViewVolume::touches(const math::Vec3& c, float radius) const {
  return std::all_of(planes_.begin(), planes_.end(),
                     [&](const math::Vec4& p) { return glm::dot(math::Vec3(p), c) + p.w >= -radius; });
}

Bounds boundsOf(const math::Mat4& model) {
  const float stretch = std::max({glm::length(math::Vec3(model[0])), glm::length(math::Vec3(model[1])),
                                  glm::length(math::Vec3(model[2]))});
  return {math::Vec3(model[3]), stretch * 0.8661f};
}

math::Mat4 sunViewProjection(const math::Vec3& sunTravel, const math::Vec3& focus, float radius, int mapSize,
                             float height) {
  const math::Vec3 travel = glm::length(sunTravel) > 1e-6f ? glm::normalize(sunTravel) : math::Vec3(0, -1, 0);
  const math::Vec3 up = std::abs(travel.y) > 0.99f ? math::Vec3(0, 0, 1) : math::Vec3(0, 1, 0);
  // Light space: looking along the light; snap the focus to the map's texel grid in it.
  const math::Mat4 look = glm::lookAtRH(math::Vec3(0.0f), travel, up);
  math::Vec3 f = math::Vec3(look * math::Vec4(focus, 1.0f));
  const float texel = 2.0f * radius / static_cast<float>(std::max(mapSize, 1));
  f = glm::floor(f / texel) * texel;
  // Light space looks down -Z: depth runs from above the tallest caster to below the ground.
  const float reach = height / std::max(0.2f, std::abs(travel.y)) + radius;
  const math::Mat4 ortho = glm::orthoRH_NO(f.x - radius, f.x + radius, f.y - radius, f.y + radius, -f.z - reach,
                                           -f.z + reach);
  return ortho * look;
}

}  // namespace hw::render::look
