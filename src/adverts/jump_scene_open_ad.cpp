/*
 * Turns the activation of a panel into advert requests. onEnabled walks a fixed table that pairs
 * each panel flag with an action name, and request either sends that name through OpenAD or uses
 * it up while isOpen is set. The registered operations take no part in this.
 */
#include "adverts/jump_scene_open_ad.h"

#include "adverts/open_ad.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"

namespace hw::adverts {

void JumpSceneOpenAD::describe(::hw::scene::ClassBuilder<JumpSceneOpenAD>& c) {
  c.field("isOpen", &JumpSceneOpenAD::isOpen)
      .field("scene", &JumpSceneOpenAD::scene)
      .field("paus", &JumpSceneOpenAD::paus)
      .field("homePage", &JumpSceneOpenAD::homePage)
      .field("gameUI", &JumpSceneOpenAD::gameUI)
      .field("playerDeath", &JumpSceneOpenAD::playerDeath)
      .field("set", &JumpSceneOpenAD::set)
      .field("quit", &JumpSceneOpenAD::quit)
      .field("chapter", &JumpSceneOpenAD::chapter)
      .field("win", &JumpSceneOpenAD::win)
      .field("lose", &JumpSceneOpenAD::lose)
      .field("difficultySelect", &JumpSceneOpenAD::difficultySelect)
      .field("index", &JumpSceneOpenAD::index)
      .field("indexMax", &JumpSceneOpenAD::indexMax);
  for (const char* name : {"OpenPlayScene", "PlayerDeath", "OpenPaus", "HomePage", "OpenGameUI", "OpenSet", "OpenQuit",
                           "OpenChapter", "OpenWin", "OpenLose", "OpenDifficultySelect"})
    c.operation(name, &JumpSceneOpenAD::Unused);
}

void JumpSceneOpenAD::onEnabled() {
  struct Row {
    bool JumpSceneOpenAD::*flag;
    const char* actionName;
    bool openBanner;
  };
  // Row order matters when several flags are set. With isOpen, scene and paus all true, the scene
  // row is used up and clears isOpen, so the paus row is sent in the same activation.
  static constexpr Row kRows[] = {
      {&JumpSceneOpenAD::scene, "OpenPlayScene", false},
      {&JumpSceneOpenAD::paus, "OpenPaus", true},
      {&JumpSceneOpenAD::homePage, "HomePage", false},
      {&JumpSceneOpenAD::gameUI, "OpenGameUI", false},
      {&JumpSceneOpenAD::playerDeath, "PlayerDeath", false},
      {&JumpSceneOpenAD::set, "OpenSet", false},
      {&JumpSceneOpenAD::quit, "OpenQuit", false},
      {&JumpSceneOpenAD::chapter, "OpenChapter", false},
      {&JumpSceneOpenAD::win, "OpenWin", true},
      {&JumpSceneOpenAD::lose, "OpenLose", true},
      {&JumpSceneOpenAD::difficultySelect, "OpenDifficultySelect", false},
  };
  // Only the gameUI row counts skips; the other rows use up a single request.
  for (const Row& r : kRows)
    if (this->*r.flag) request(r.actionName, r.openBanner, r.flag == &JumpSceneOpenAD::gameUI);
}

void JumpSceneOpenAD::request(const char* actionName, bool openBanner, bool countsSkips) {
  if (!isOpen) {
    OpenAD::Instance(runtime()).YSAD(actionName, openBanner);
    return;
  }
  if (!countsSkips) {
    isOpen = false;
    return;
  }
  // The count is raised before the test, and the request that passes the limit is still not sent.
  // With indexMax 2, index goes 1, 2, 3; the third clears isOpen and the fourth request is the
  // first to be sent. Nothing here sets index back to 0.
  ++index;
  if (index > indexMax) isOpen = false;
}

}  // namespace hw::adverts
