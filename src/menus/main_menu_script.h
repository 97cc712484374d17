#pragma once
// The main menu: its panels, the goat of the last game, the sound switch and the menu's
// rating panel. Every operation is bound to a menu button.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::menus {

class MainMenuScript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "MainMenuScript";
  static void describe(scene::ClassBuilder<MainMenuScript>& c);

  void start() override;
  void frameStep() override;

  void Play();
  void Goat();
  void VolumeOn();
  void VolumeOff();
  void showratings();
  void oks();
  void cancels();
  void GoatPack();
  void CoinPack();
  void BackPack();
  void fb();

  scene::ObjectRef menu;
  scene::ObjectRef goatSelection;
  scene::ObjectRef volOn;   // shown while sound is off
  scene::ObjectRef volOff;  // shown while sound is on
  scene::ObjectRef ratings;
  std::vector<scene::ObjectRef> goats;  // display model per goat, 0..2
  scene::ObjectRef goatPack;
  scene::ObjectRef coinsPack;
  scene::ObjectRef GoatDisplay;

 private:
  void showMenuGoat();
};

}  // namespace hw::menus
