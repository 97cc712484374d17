/*
 * Each frame keeps the driver on the seat point while driving is set, and otherwise has the driver
 * thrown out at the door handle.
 */
#include "city/car_components.h"

#include "platform/scene/class_builder.h"

#include "city/camera_view_setting_codec.h"
#include "city/seat.h"

namespace hw::city {

void CarComponents::describe(scene::ClassBuilder<CarComponents>& c) {
  c.field("handleTrigger", &CarComponents::handleTrigger)
      .field("door", &CarComponents::door)
      .field("sitPoint", &CarComponents::sitPoint)
      .field("driver", &CarComponents::driver)
      .field("deathSoundClips", &CarComponents::deathSoundClips)
      .field("cameraViewSetting", &CarComponents::cameraViewSetting)
      .field("driving", &CarComponents::driving);
}

void CarComponents::frameStep() {
  scene::SceneObject* d = driver.get();
  if (!d) return;
  if (driving) {
    if (sitPoint) keepSeated(*d, *sitPoint);
    return;
  }
  throwOut(*d, handleTrigger.get(), deathSoundClips);
  // Must follow the throw: with the seat empty the next frame returns early, so the driver falls
  // only once.
  driver = nullptr;
}

}  // namespace hw::city
