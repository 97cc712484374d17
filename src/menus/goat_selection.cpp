/*
 * Drives the goat shop from the settings store, where kGoatNum holds the goat being looked at. The
 * next and previous operations only change that number; the frame step reads it back, shows that
 * goat and refreshes the coins, prices and buttons around it. Buying moves coins and ownership in
 * the store and sets the panel itself, without waiting for the next frame. The shown goat is also
 * copied to the run's goatnum.
 */
#include "menus/goat_selection.h"

#include "menus/object_lists.h"
#include "menus/popup_manager.h"
#include "common/game_run.h"
#include "common/saved_keys.h"
#include "platform/scene/class_builder.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_label.h"

#include <string>

namespace hw::menus {

int& GoatSelection::goatnum(scene::SceneRuntime& runtime) { return common::GameRun::of(runtime).goatnum; }

void GoatSelection::describe(scene::ClassBuilder<GoatSelection>& c) {
  c.field("goats", &GoatSelection::goats)
      .field("price", &GoatSelection::price)
      .field("details", &GoatSelection::details)
      .field("buy1", &GoatSelection::buy1)
      .field("buy2", &GoatSelection::buy2)
      .field("play1", &GoatSelection::play1)
      .field("play2", &GoatSelection::play2)
      .field("play3", &GoatSelection::play3)
      .field("menu", &GoatSelection::menu)
      .field("goatSelection", &GoatSelection::goatSelection)
      .field("warn1", &GoatSelection::warn1)
      .field("warn2", &GoatSelection::warn2)
      .field("coinText", &GoatSelection::coinText)
      .operation("next", &GoatSelection::next)
      .operation("previous", &GoatSelection::previous)
      .operation("Buying", &GoatSelection::Buying)
      .operation("Back", &GoatSelection::Back);
}

void GoatSelection::showBank() {
  if (ui::UiLabel* label = coinText.get()) label->setText("$  " + std::to_string(store().getInt(common::kTotalCoins)));
}

void GoatSelection::setWatchVideoBar(bool shown) {
  PopupManager* popups = PopupManager::pm(runtime());
  if (!popups) return;
  if (shown) popups->watchvideobarenable();
  else popups->watchvideobardisable();
}

void GoatSelection::start() {
  for (const scene::ObjectRef* o : {&menu, &play1, &play2, &play3, &buy1, &buy2, &warn1, &warn2}) setActive(*o, false);
  setAllActive(price, false);
  setAllActive(details, false);
  showBank();
  showOnly(goats, store().getInt(common::kGoatNum));
}

// Sets the panel for one goat. The price list has no entry for goat 0, so its entry 0 belongs to
// goat 1 and entry 1 to goat 2, while details is indexed by the goat number itself.
void GoatSelection::showRow(int shown, bool owned) {
  goatnum(runtime()) = shown;
  if (shown == 0 || !owned) store().setInt(common::kGoatNum, shown);
  setEntryActive(price, 0, shown == 1 && !owned);
  setEntryActive(price, 1, shown == 2 && !owned);
  for (int i = 0; i < 3; ++i) setEntryActive(details, i, i == shown);
  setActive(menu, false);
  setActive(play1, shown == 0);
  setActive(play2, false);
  setActive(play3, false);
  setActive(buy1, shown == 1 && !owned);
  setActive(buy2, shown == 2 && !owned);
  // Warnings are cleared for goat 0 only. This runs every frame, so clearing them for the other
  // goats too would wipe out a warning from Buying one frame later.
  if (shown == 0) {
    setActive(warn1, false);
    setActive(warn2, false);
  }
  setWatchVideoBar(shown != 0 && !owned);
}

void GoatSelection::frameStep() {
  showOnly(goats, store().getInt(common::kGoatNum));
  showBank();
  // The first active goat decides the row, and empty entries or a list shorter than three are
  // tolerated. With no goat active the panel stays as it was.
  for (int i = 0; i < 3 && static_cast<size_t>(i) < goats.size(); ++i) {
    const scene::SceneObject* g = goats[static_cast<size_t>(i)].get();
    if (!g || !g->activeSelf()) continue;
    // Goat 0 needs no purchase; the others count as owned only when their flag is exactly 1.
    const bool owned = i == 0 || store().getInt(i == 1 ? common::kAvailable1 : common::kAvailable2) == 1;
    showRow(i, owned);
    break;
  }
  if (store().getInt(common::kGoatNum) == 0) store().setInt(common::kAvailable, 0);
}

// Stops at the last goat instead of wrapping round: from 2 the store briefly holds 3 and is then
// set back to 2.
void GoatSelection::next() {
  store().setInt(common::kGoatNum, store().getInt(common::kGoatNum) + 1);
  if (store().getInt(common::kGoatNum) > 2) store().setInt(common::kGoatNum, 2);
}

void GoatSelection::previous() {
  store().setInt(common::kGoatNum, store().getInt(common::kGoatNum) - 1);
  if (store().getInt(common::kGoatNum) < 0) store().setInt(common::kGoatNum, 0);
}

void GoatSelection::Buying() {
  const int goat = store().getInt(common::kGoatNum);
  // Goat 0 is not for sale, and the check also keeps goat - 1 a valid price entry number below.
  if (goat != 1 && goat != 2) return;
  const int cost = kGoatPrices[static_cast<size_t>(goat)];
  // Decided once, before the coins are taken, because the panel below depends on it too. If a goat
  // cost 500 and the bank held 700, testing again after the payment would compare 200 with 500 and
  // show the warning.
  const bool afford = store().getInt(common::kTotalCoins) >= cost;
  if (afford) {
    store().setInt(common::kTotalCoins, store().getInt(common::kTotalCoins) - cost);
    store().setInt(goat == 1 ? common::kAvailable1 : common::kAvailable2, 1);
    store().setInt(common::kOk, goat);
  }
  setActive(menu, false);
  setEntryActive(price, goat - 1, !afford);
  setActive(play1, false);
  setActive(play2, afford && goat == 1);
  setActive(play3, afford && goat == 2);
  setActive(buy1, !afford && goat == 1);
  setActive(buy2, !afford && goat == 2);
  setActive(warn1, !afford && goat == 1);
  setActive(warn2, !afford && goat == 2);
}

void GoatSelection::Back() {
  setActive(menu, true);
  setActive(goatSelection, false);
}

}  // namespace hw::menus
