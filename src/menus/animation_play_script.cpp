/*
 * Runs a ring of button animations as a small state machine driven by count. The first button is
 * set playing at the start, and the frame step then watches the current button's controller for
 * its closing state. When that comes, the next button plays, the other four controllers are
 * switched off and count moves on.
 */
#include "menus/animation_play_script.h"

#include "platform/animation/animation_controller.h"
#include "platform/scene/class_builder.h"

namespace hw::menus {

void AnimationPlayScript::describe(scene::ClassBuilder<AnimationPlayScript>& c) {
  c.field("unlockAll", &AnimationPlayScript::unlockAll)
      .field("fb", &AnimationPlayScript::fb)
      .field("share", &AnimationPlayScript::share)
      .field("youtube", &AnimationPlayScript::youtube)
      .field("rate", &AnimationPlayScript::rate)
      .field("count", &AnimationPlayScript::count);
}

animation::AnimationController* AnimationPlayScript::controllerOf(const scene::ObjectRef& o) {
  return o ? o->component<animation::AnimationController>() : nullptr;
}

// An empty reference or an object without a controller counts as not in the state, so the cycle
// waits at such a button.
bool AnimationPlayScript::inState(const scene::ObjectRef& o, std::string_view state) {
  const animation::AnimationController* a = controllerOf(o);
  return a && a->isInState(state, 0);
}

void AnimationPlayScript::enable(const scene::ObjectRef& o, bool on) {
  if (animation::AnimationController* a = controllerOf(o)) a->setEnabled(on);
}

void AnimationPlayScript::enableAndPlay(const scene::ObjectRef& o, std::string_view state) {
  if (animation::AnimationController* a = controllerOf(o)) {
    a->setEnabled(true);
    a->play(state);
  }
}

void AnimationPlayScript::start() { enableAndPlay(unlockAll, "Unlockallanim"); }

// A handover needs both the closing state and the matching count, and the else-if chain allows one
// per frame. At count 1, for example, fbtrial starts share and sets count to 2.
void AnimationPlayScript::frameStep() {
  if (inState(unlockAll, "unlocktrial") && count == 0) {
    enableAndPlay(fb, "fbanim");
    for (const scene::ObjectRef* o : {&unlockAll, &share, &youtube, &rate}) enable(*o, false);
    count = 1;
  } else if (inState(fb, "fbtrial") && count == 1) {
    enable(fb, false);
    enable(unlockAll, false);
    enableAndPlay(share, "Sharerackanim");
    enable(youtube, false);
    enable(rate, false);
    count = 2;
  } else if (inState(share, "sharetrial") && count == 2) {
    for (const scene::ObjectRef* o : {&fb, &unlockAll, &share}) enable(*o, false);
    enableAndPlay(youtube, "youtuberackanim");
    enable(rate, false);
    count = 3;
  } else if (inState(youtube, "youtubetrial") && count == 3) {
    for (const scene::ObjectRef* o : {&fb, &unlockAll, &share, &youtube}) enable(*o, false);
    enableAndPlay(rate, "Rateanim");
    count = 4;
  } else if (inState(rate, "ratetrial") && count == 4) {
    enable(fb, false);
    enableAndPlay(unlockAll, "Unlockallanim");
    for (const scene::ObjectRef* o : {&share, &youtube, &rate}) enable(*o, false);
    // Back to 0 to match unlockAll playing again; at any other count its closing state would not
    // be acted on.
    count = 0;
  }
}

}  // namespace hw::menus
