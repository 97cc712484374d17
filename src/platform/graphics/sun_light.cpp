#include "platform/graphics/sun_light.h"

#include "platform/scene/scene_object.h"

namespace hw::graphics {

math::Vec3 SunLight::worldDirection() const {
  math::Vec3 d = math::normalizedOrZero(direction);
  if (d == math::Vec3(0.0f)) d = math::normalizedOrZero(object().forward());
  return d == math::Vec3(0.0f) ? math::Vec3(0.0f, -1.0f, 0.0f) : d;
}

}  // namespace hw::graphics
