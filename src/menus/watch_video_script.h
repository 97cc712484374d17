#pragma once
// Sets the rewarded-video counters on the first run.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::ui {
class UiSprite;
}

namespace hw::menus {

/// Sets the video counters on the first run.
class WatchVideoScript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "WatchVideoScript";
  static void describe(scene::ClassBuilder<WatchVideoScript>& c);
  static constexpr int kVideosPerGoat = 3;  // the unlock comes on the watch after these

  void start() override;

  scene::ComponentRef<ui::UiSprite> watchvideo;  // the bar's sprite; not used
};

}  // namespace hw::menus
