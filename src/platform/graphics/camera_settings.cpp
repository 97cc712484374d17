/*
 * Binds the camera's lens, sky and fog members to field names; the names are separate strings, so
 * renaming a member does not change its field name.
 */
#include "platform/graphics/camera_settings.h"

#include "platform/scene/class_builder.h"

namespace hw::graphics {

void CameraSettings::describe(scene::ClassBuilder<CameraSettings>& c) {
  c.field("fieldOfView", &CameraSettings::fieldOfView)
      .field("nearClip", &CameraSettings::nearClip)
      .field("farClip", &CameraSettings::farClip)
      .field("skyColor", &CameraSettings::skyColor)
      .field("horizonColor", &CameraSettings::horizonColor)
      .field("fogDensity", &CameraSettings::fogDensity);
}

}  // namespace hw::graphics
