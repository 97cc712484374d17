/*
 * Writes 0 to one integer setting whenever the object is created, and registers no fields or
 * operations.
 */
#include "adverts/start_menu_ads.h"

#include "common/saved_keys.h"
#include "platform/scene/class_builder.h"
#include "platform/store/settings_store.h"

namespace hw::adverts {

void StartMENuAds::describe(scene::ClassBuilder<StartMENuAds>&) {}

void StartMENuAds::onCreated() { store().setInt(common::kDisplayed, 0); }

}  // namespace hw::adverts
