/*
 * Works out the direction of the sunlight and binds the light's settings to named fields.
 */
#include "platform/graphics/sun_light.h"

#include "platform/scene/class_builder.h"

#include "platform/scene/scene_object.h"

namespace hw::graphics {

math::Vec3 SunLight::worldDirection() const {
  // Falls through three choices: the set direction, the object's forward, then straight down, so
  // the result is not zero.
  math::Vec3 d = math::normalizedOrZero(direction);
  if (d == math::Vec3(0.0f)) d = math::normalizedOrZero(object().forward());
  return d == math::Vec3(0.0f) ? math::Vec3(0.0f, -1.0f, 0.0f) : d;
}

void SunLight::describe(scene::ClassBuilder<SunLight>& c) {
  c.field("direction", &SunLight::direction)
      .field("color", &SunLight::color)
      .field("intensity", &SunLight::intensity)
      .field("skyAmbient", &SunLight::skyAmbient)
      .field("groundAmbient", &SunLight::groundAmbient);
}

}  // namespace hw::graphics
