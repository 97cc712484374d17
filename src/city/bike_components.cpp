/*
 * Each frame keeps the rider on the seat point while driving is set, and otherwise hands the rider
 * over to be thrown out.
 */
#include "city/bike_components.h"

#include "platform/scene/class_builder.h"

#include "city/camera_view_setting_codec.h"
#include "city/seat.h"

namespace hw::city {

void BikeComponents::describe(scene::ClassBuilder<BikeComponents>& c) {
  c.field("handleTrigger", &BikeComponents::handleTrigger)
      .field("sitPoint", &BikeComponents::sitPoint)
      .field("driver", &BikeComponents::driver)
      .field("deathSoundClips", &BikeComponents::deathSoundClips)
      .field("driving", &BikeComponents::driving)
      .field("cameraViewSetting", &BikeComponents::cameraViewSetting);
}

void BikeComponents::frameStep() {
  scene::SceneObject* d = driver.get();
  if (!d) return;
  if (driving) {
    if (sitPoint) keepSeated(*d, *sitPoint);
    return;
  }
  throwOut(*d, nullptr, deathSoundClips);
  // Emptying the seat makes the next frame return early, so the fall and its sound happen once.
  driver = nullptr;
}

}  // namespace hw::city
