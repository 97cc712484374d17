/*
 * Derives an evening light from a day's, and turns the sun's height into a lamp strength.
 */
#include "render/look/time_of_day.h"

#include <cmath>

namespace hw::render::look {

Lighting eveningOf(const Lighting& day) {
  Lighting e = day;
  math::Vec3 bearing(day.sunTravel.x, 0.0f, day.sunTravel.z);
  // A sun straight overhead has no bearing: set it in the west.
  bearing = glm::length(bearing) > 1e-4f ? glm::normalize(bearing) : math::Vec3(1.0f, 0.0f, 0.0f);
  const float height = glm::radians(kEveningSunDegrees);
  e.sunTravel = glm::normalize(bearing * std::cos(height) - math::kUp * std::sin(height));
  e.sunColor = {1.0f, 0.62f, 0.36f};
  e.intensity = day.intensity * 0.85f;
  e.skyAmbient = {0.30f, 0.30f, 0.42f};
  e.groundAmbient = {0.20f, 0.15f, 0.13f};
  e.skyColor = {0.20f, 0.25f, 0.45f};
  e.horizonColor = {0.92f, 0.58f, 0.38f};
  return e;
}

// The edges run downwards, so the result rises as the sun sinks: 0 from a height of 0.45 up, 1
// from 0.05 down, about 0.87 at the evening's 8 degrees (sine 0.139).
float nightOf(const math::Vec3& sunTravel) { return glm::smoothstep(0.45f, 0.05f, -sunTravel.y); }

}  // namespace hw::render::look
