/*
 * Adds the graphics component classes to the registry passed in; a further component class of this
 * folder needs its own line here to be registered with them.
 */
#include "platform/graphics/register_components.h"

#include "platform/graphics/camera_settings.h"
#include "platform/graphics/line_shape.h"
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/graphics/sun_light.h"

namespace hw::graphics {

void registerClasses(scene::ComponentRegistry& registry) {
  registry.add<ShapeRenderer>();
  registry.add<ParticleBurst>();
  registry.add<CameraSettings>();
  registry.add<SunLight>();
  registry.add<LineShape>();
}

}  // namespace hw::graphics
