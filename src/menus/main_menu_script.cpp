/*
 * Switches the main menu between its panels and, on every frame, brings the displayed goat and the
 * pair of sound icons in line with the store. The panels do not exclude one another by themselves:
 * each button's method names what it shows and what it hides, so a new panel has to be added to
 * the methods that should close it. The sound setting is shared through kMusic, where 0 means on
 * and 1 means off, and the music script polls the same key.
 */
#include "menus/main_menu_script.h"

#include "menus/advert_calls.h"
#include "menus/object_lists.h"
#include "menus/popup_manager.h"
#include "common/saved_keys.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"

namespace hw::menus {

void MainMenuScript::describe(scene::ClassBuilder<MainMenuScript>& c) {
  c.field("menu", &MainMenuScript::menu)
      .field("goatSelection", &MainMenuScript::goatSelection)
      .field("volOn", &MainMenuScript::volOn)
      .field("volOff", &MainMenuScript::volOff)
      .field("ratings", &MainMenuScript::ratings)
      .field("goats", &MainMenuScript::goats)
      .field("goatPack", &MainMenuScript::goatPack)
      .field("coinsPack", &MainMenuScript::coinsPack)
      .field("GoatDisplay", &MainMenuScript::GoatDisplay)
      .operation("Play", &MainMenuScript::Play)
      .operation("Goat", &MainMenuScript::Goat)
      .operation("VolumeOn", &MainMenuScript::VolumeOn)
      .operation("VolumeOff", &MainMenuScript::VolumeOff)
      .operation("showratings", &MainMenuScript::showratings)
      .operation("oks", &MainMenuScript::oks)
      .operation("cancels", &MainMenuScript::cancels)
      .operation("GoatPack", &MainMenuScript::GoatPack)
      .operation("CoinPack", &MainMenuScript::CoinPack)
      .operation("BackPack", &MainMenuScript::BackPack)
      .operation("fb", &MainMenuScript::fb);
}

void MainMenuScript::showMenuGoat() { showOnly(goats, store().getInt(common::kAvail)); }

void MainMenuScript::start() {
  // Runs once per store: kInstall stays 1 afterwards, so later starts leave the player's sound
  // choice alone.
  if (store().getInt(common::kInstall) == 0) {
    store().setInt(common::kInstall, 1);
    store().setInt(common::kMusic, 0);
  }
  setActive(menu, true);
  setActive(goatSelection, false);
  setActive(goatPack, false);
  setActive(coinsPack, false);
  showMenuGoat();
}

void MainMenuScript::frameStep() {
  showMenuGoat();
  const int music = store().getInt(common::kMusic);
  // A value other than 0 or 1 leaves both icons as they are.
  if (music == 0) {
    setActive(volOn, false);
    setActive(volOff, true);
  } else if (music == 1) {
    setActive(volOn, true);
    setActive(volOff, false);
  }
}

void MainMenuScript::Play() { runtime().requestLoad("LoadingScene"); }

void MainMenuScript::Goat() {
  // The manager is null until one has started, and the panel then opens all the same. The call
  // switches the manager's GoatDisplay off, so it comes before this menu's GoatDisplay is switched
  // on; if both refer to one object, it ends up visible.
  if (PopupManager* popups = PopupManager::pm(runtime())) popups->goatselection();
  setActive(menu, false);
  setActive(goatSelection, true);
  setActive(goatPack, false);
  setActive(coinsPack, false);
  setAllActive(goats, false);
  setActive(GoatDisplay, true);
}

// Stores the value for sound on. The icons change here at once instead of waiting for frameStep to
// read the store.
void MainMenuScript::VolumeOn() {
  store().setInt(common::kMusic, 0);
  setActive(volOn, false);
  setActive(volOff, true);
}

void MainMenuScript::VolumeOff() {
  store().setInt(common::kMusic, 1);
  setActive(volOn, true);
  setActive(volOff, false);
}

void MainMenuScript::showratings() {
  setActive(menu, false);
  setActive(ratings, true);
  setActive(goatSelection, false);
  setActive(goatPack, false);
  setActive(coinsPack, false);
}

void MainMenuScript::oks() {
  setActive(ratings, false);
  setActive(menu, true);
  setActive(goatSelection, false);
  setActive(goatPack, false);
  setActive(coinsPack, false);
  // Sets the count outright to 4, the value that four calls of cancels would reach from 0.
  store().setInt(common::kTickss, 4);
  openStorePage(*this, StorePageKeys::IdAndLanguage);
}

// Only two panels need switching, since showratings has already closed the others.
void MainMenuScript::cancels() {
  store().setInt(common::kTickss, store().getInt(common::kTickss) + 1);
  setActive(ratings, false);
  setActive(menu, true);
}

void MainMenuScript::GoatPack() {
  setActive(menu, false);
  setActive(goatSelection, false);
  setActive(goatPack, true);
  setActive(coinsPack, false);
  setAllActive(goats, false);
}

void MainMenuScript::CoinPack() {
  setActive(menu, false);
  setActive(goatSelection, false);
  setActive(goatPack, false);
  setActive(coinsPack, true);
  setAllActive(goats, false);
}

// Serves as the way back from any of the panels, so it closes all four. It also restores the goat
// model that Goat, GoatPack and CoinPack switch off.
void MainMenuScript::BackPack() {
  setActive(menu, true);
  setActive(goatSelection, false);
  setActive(goatPack, false);
  setActive(coinsPack, false);
  setActive(ratings, false);
  showMenuGoat();
}

void MainMenuScript::fb() { openSocialPage(*this); }

}  // namespace hw::menus
