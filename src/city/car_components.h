#pragma once
// The driver's seat of a traffic car. While `driving` is true the driver sits on `sitPoint`;
// once it turns false with a driver still set, the driver is put at the door handle, falls
// out as a limp body with a death sound, and the seat stays empty.

#include "city/camera_view_setting.h"
#include "platform/audio/sound_clip_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::city {

class CarComponents : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "CarComponents";
  static void describe(scene::ClassBuilder<CarComponents>& c);

  void frameStep() override;

  scene::ObjectRef handleTrigger;  // door handle point: where a falling driver lands
  scene::ObjectRef door;           // not used by the seat
  scene::ObjectRef sitPoint;
  scene::ObjectRef driver;                           // root of the driver's figure; none: empty seat
  std::vector<audio::SoundClipRef> deathSoundClips;  // at least one when there is a driver
  CameraViewSetting cameraViewSetting;               // not used by the seat
  bool driving = true;
};

}  // namespace hw::city
