/*
 * Shows and hides the menu's popups and writes the rewards for videos and ratings to the store.
 * The manager registers itself in GameRun, where the main menu looks it up. A rewarded video takes
 * two separate paths: the host's answer pays coins, while watchedvideo counts down the videos left
 * for the goat on show and finally unlocks it. Those countdowns must be filled beforehand, which
 * WatchVideoScript does on the first start with a new store.
 */
#include "menus/popup_control.h"
#include "menus/popup_manager.h"
#include "menus/watch_video_script.h"

#include "menus/advert_calls.h"
#include "common/coin_bank.h"
#include "menus/goat_selection.h"
#include "menus/object_lists.h"
#include "common/game_run.h"
#include "common/saved_keys.h"
#include "platform/math/random.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_sprite.h"

#include <string>

namespace hw::menus {

// Null before a manager has started and after the registered one is destroyed, so callers have to
// test the result.
PopupManager* PopupManager::pm(scene::SceneRuntime& runtime) { return common::GameRun::of(runtime).pm.get(); }
bool& PopupControl::popupstart(scene::SceneRuntime& runtime) { return common::GameRun::of(runtime).popupstart; }

void PopupManager::describe(scene::ClassBuilder<PopupManager>& c) {
  c.field("unlock50", &PopupManager::unlock50)
      .field("unlockgoats", &PopupManager::unlockgoats)
      .field("ratepopup", &PopupManager::ratepopup)
      .field("GoatDisplay", &PopupManager::GoatDisplay)
      .field("MenuGoatDisplay", &PopupManager::MenuGoatDisplay)
      .field("watchvideobar", &PopupManager::watchvideobar)
      .field("crosspromo", &PopupManager::crosspromo)
      .field("checkinternet", &PopupManager::checkinternet)
      .operation("ratepopon", &PopupManager::ratepopon)
      .operation("ratepopoff", &PopupManager::ratepopoff)
      .operation("unlockgoatson", &PopupManager::unlockgoatson)
      .operation("unlockgoatsoff", &PopupManager::unlockgoatsoff)
      .operation("unlockgoat50close", &PopupManager::unlockgoat50close)
      .operation("goatselection", &PopupManager::goatselection)
      .operation("popupcheck", &PopupManager::popupcheck)
      .operation("popuprategame", &PopupManager::popuprategame)
      .operation("ratedgame", &PopupManager::ratedgame)
      .operation("watchvideobarenable", &PopupManager::watchvideobarenable)
      .operation("watchvideobardisable", &PopupManager::watchvideobardisable)
      .operation("watchvideo", &PopupManager::watchvideo)
      .hostAnswer("addCoins", &PopupManager::addCoinsWatched)
      .operation("watchedvideo", &PopupManager::watchedvideo)
      .operation("checkinternetenable", &PopupManager::checkinternetenable)
      .operation("checkinternetdisable", &PopupManager::checkinternetdisable);
}

void PopupManager::start() {
  common::GameRun& run = common::GameRun::of(runtime());
  run.pm = this;
  if (!run.popupstart) {
    setActive(MenuGoatDisplay, false);
    setActive(unlock50, true);
    setActive(crosspromo, false);
    run.popupstart = true;
  }
  setActive(unlock50, false);
  setActive(crosspromo, true);
  setActive(MenuGoatDisplay, true);
}

void PopupManager::onDestroyed() {
  // A manager started later has already taken over the registration, and destroying the older one
  // must not clear it.
  if (common::GameRun& run = common::GameRun::of(runtime()); run.pm.get() == this) run.pm = nullptr;
}

void PopupManager::ratepopon() {
  setActive(ratepopup, true);
  setActive(GoatDisplay, false);
}

void PopupManager::ratepopoff() {
  setActive(ratepopup, false);
  setActive(GoatDisplay, true);
}

void PopupManager::unlockgoatson() { setActive(GoatDisplay, false); }

void PopupManager::unlockgoatsoff() {
  setActive(unlockgoats, false);
  setActive(GoatDisplay, true);
}

void PopupManager::goatselection() { unlockgoatson(); }

// The even chance relies on the upper bound being exclusive: 0 to 49 holds 25 even and 25 odd
// numbers, while including 50 would add one more even number.
bool PopupManager::checkpopupdisplay() { return runtime().random().range(0, 50) % 2 == 0; }

// Hides the popup as well as showing it: a stored 1 switches it off, and any other value counts as
// not yet rated. GoatDisplay is left alone, unlike in ratepopon.
void PopupManager::popupcheck() { setActive(ratepopup, store().getInt(common::kAlreadyRated) != 1); }

void PopupManager::popuprategame() { openStorePage(*this, StorePageKeys::IdOnly); }

// Closes the popup and unlocks goats 1 and 2 through the same flags that GoatTrueScript tests.
// Setting kAlreadyRated keeps popupcheck from showing the popup again.
void PopupManager::ratedgame() {
  ratepopoff();
  store().setInt(common::kPurchased1, 1);
  store().setInt(common::kAvailable2, 1);
  store().setInt(common::kAvailable1, 1);
  store().setInt(common::kAlreadyRated, 1);
}

void PopupManager::watchvideobarenable() { setActive(watchvideobar, true); }
void PopupManager::watchvideobardisable() { setActive(watchvideobar, false); }

// The last argument names the host answer registered in describe; the two must match for the
// completion to reach addCoinsWatched.
void PopupManager::watchvideo() { requestRewardedVideo(*this, kRewardedVideo, "addCoins"); }

void PopupManager::addCoinsWatched(const std::string&) { addCoins(); }

void PopupManager::addCoins() {
  store().setInt(common::kTotalCoins, common::addToBank(store().getInt(common::kTotalCoins), kVideoReward));
}

void PopupManager::watchedvideo() {
  // The keys are built from the goat's number, so for goat 2 the prefix plus "2" must spell the
  // same key as kWatchVideo2, which WatchVideoScript fills, and likewise kAvailable2 for the
  // unlock.
  const std::string digit = std::to_string(GoatSelection::goatnum(runtime()));
  const std::string counter = std::string(common::kWatchVideoPrefix) + digit;
  const int left = store().getInt(counter);
  // The counter is tested before it is lowered, so unlocking takes one video more than the counter
  // holds. From 3, three videos bring it to 0, and the fourth finds 0 and sets the flag without
  // lowering it further.
  if (left <= 0) {
    store().setInt(std::string(common::kAvailablePrefix) + digit, 1);
    return;
  }
  store().setInt(counter, left - 1);
}

void PopupManager::checkinternetenable() {
  setActive(checkinternet, true);
  // The notice closes itself; the delayed call refers to checkinternetdisable by the name
  // registered in describe.
  callLater("checkinternetdisable", kNoInternetSeconds);
}

void PopupManager::checkinternetdisable() { setActive(checkinternet, false); }

// A manager on the same object survives scene loads with it and so stays registered in GameRun.
void PopupControl::start() { runtime().keepAcrossLoads(&object()); }

void WatchVideoScript::describe(scene::ClassBuilder<WatchVideoScript>& c) {
  c.field("watchvideo", &WatchVideoScript::watchvideo);
}

void WatchVideoScript::start() {
  // Without this check, every start would refill the counters and discard the videos already
  // watched.
  if (store().getInt(common::kFirsttimeInstall) != 0) return;
  store().setInt(common::kFirsttimeInstall, 1);
  // Only goats 1 and 2 get a counter, as goat 0 has a price of 0.
  store().setInt(common::kWatchVideo1, kVideosPerGoat);
  store().setInt(common::kWatchVideo2, kVideosPerGoat);
}

}  // namespace hw::menus
