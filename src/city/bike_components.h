#pragma once
// The rider's seat of a bike. While `driving` is true the rider sits on `sitPoint`; once it
// turns false with a rider still set, the rider falls from where it sits as a limp body with a
// death sound, and the seat stays empty.

#include "city/camera_view_setting.h"
#include "platform/audio/sound_clip_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::city {

class BikeComponents : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "BikeComponents";
  static void describe(scene::ClassBuilder<BikeComponents>& c);

  void frameStep() override;

  scene::ObjectRef handleTrigger;  // not used by the bike seat: a rider falls from the seat
  scene::ObjectRef sitPoint;
  scene::ObjectRef driver;                           // root of the rider's figure; none: empty seat
  std::vector<audio::SoundClipRef> deathSoundClips;  // at least one when there is a rider
  bool driving = true;
  CameraViewSetting cameraViewSetting;  // not used by the seat
};

}  // namespace hw::city
