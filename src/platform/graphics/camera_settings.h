#pragma once
// How the scene's camera sees: lens and sky. Optional on the camera object; without it
// the defaults below apply.

#include "platform/math/math.h"
#include "platform/scene/class_info.h"
#include "platform/scene/component.h"

namespace hw::graphics {

class CameraSettings : public scene::Component {
 public:
  static constexpr std::string_view kTypeName = "CameraSettings";
  static void describe(scene::ClassBuilder<CameraSettings>& c);

  float fieldOfView = 60.0f;                          // degrees, vertical, 1 ... 179
  float nearClip = 0.1f;                              // metres, > 0
  float farClip = 800.0f;                             // metres, > nearClip
  math::Vec4 skyColor{0.42f, 0.62f, 0.90f, 1.0f};     // RGB 0..1 overhead
  math::Vec4 horizonColor{0.80f, 0.86f, 0.92f, 1.0f}; // RGB 0..1 at the horizon; also the fog colour
  float fogDensity = 0.006f;                          // per metre; 0 = no fog
};

}  // namespace hw::graphics
