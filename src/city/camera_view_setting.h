#pragma once
// The views a vehicle camera may take of a car or bike. Kept for scene files; the seats do
// not read it.

#include "platform/scene/object_ref.h"

#include <vector>

namespace hw::city {

struct CameraViewSetting {
  std::vector<scene::ObjectRef> cameraViews;
  float distance = 0.0f;  // metres behind the vehicle
  float height = 0.0f;    // metres above it
  float Angle = 0.0f;     // degrees of pitch
};

}  // namespace hw::city
