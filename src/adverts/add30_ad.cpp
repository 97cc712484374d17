/*
 * Adds up scaled frame time and asks OpenAD for an advert past the interval; the sum restarts at
 * zero, so any overshoot is dropped.
 */
#include "adverts/add30_ad.h"

#include "adverts/open_ad.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"

namespace hw::adverts {

void Add30AD::describe(scene::ClassBuilder<Add30AD>& c) {
  c.field("addAD", &Add30AD::addAD).operation("Show30s", &Add30AD::Show30s);
}

void Add30AD::frameStep() {
  addAD += deltaTime();
  if (addAD > kIntervalSeconds) {
    OpenAD::Instance(runtime()).YSAD("Show30s", true);
    addAD = 0.0f;
  }
}

}  // namespace hw::adverts
