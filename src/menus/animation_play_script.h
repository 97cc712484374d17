#pragma once
// Cycles an attention animation over five menu buttons, one at a time: each hands over to the
// next when its animation reaches its closing state.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::animation {
class AnimationController;
}

namespace hw::menus {

class AnimationPlayScript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "AnimationPlayScript";
  static void describe(scene::ClassBuilder<AnimationPlayScript>& c);

  void start() override;
  void frameStep() override;

  scene::ObjectRef unlockAll, fb, share, youtube, rate;  // each carries an animation controller
  int count = 0;                                        // step of the cycle, 0..4

 private:
  static animation::AnimationController* controllerOf(const scene::ObjectRef& o);
  static bool inState(const scene::ObjectRef& o, std::string_view state);
  static void enable(const scene::ObjectRef& o, bool on);
  static void enableAndPlay(const scene::ObjectRef& o, std::string_view state);
};

}  // namespace hw::menus
