#pragma once
// Asks for adverts by name each time its object becomes active (a panel opening). With
// isOpen set it lets one activation pass first (for gameUI, indexMax + 1 of them).

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::adverts {

class JumpSceneOpenAD : public ::hw::scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "JumpSceneOpenAD";
  static void describe(::hw::scene::ClassBuilder<JumpSceneOpenAD>& c);

  void onEnabled() override;
  /// The operations OpenPlayScene, PlayerDeath, OpenPaus, HomePage, OpenGameUI, OpenSet,
  /// OpenQuit, OpenChapter, OpenWin, OpenLose and OpenDifficultySelect: they do nothing.
  void Unused() {}

  bool isOpen = false;  // while true, requests are consumed instead of sent
  bool scene = false;
  bool paus = false;
  bool homePage = false;
  bool gameUI = false;
  bool playerDeath = false;
  bool set = false;
  bool quit = false;
  bool chapter = false;
  bool win = false;
  bool lose = false;
  bool difficultySelect = false;
  int index = 0;     // gameUI requests skipped so far
  int indexMax = 0;  // gameUI requests to skip while isOpen

 private:
  void request(const char* actionName, bool openBanner, bool countsSkips);
};

}  // namespace hw::adverts
