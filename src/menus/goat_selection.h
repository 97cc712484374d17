#pragma once
// The goat selection panel: steps through the three goats, shows for each whether it is
// owned, its price, its detail panel and its buy or play button, and buys with coins.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

#include <array>
#include <vector>

namespace hw::ui {
class UiLabel;
}

namespace hw::menus {

/// Coins a goat costs; goat 0 is free.
inline constexpr std::array<int, 3> kGoatPrices{0, 5000, 10000};

class GoatSelection : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GoatSelection";
  static void describe(scene::ClassBuilder<GoatSelection>& c);

  /// The goat the panel shows (GameRun::goatnum); a watched video counts for it.
  static int& goatnum(scene::SceneRuntime& runtime);

  void start() override;
  void frameStep() override;

  void next();
  void previous();
  void Buying();
  void Back();

  std::vector<scene::ObjectRef> goats;    // display model of goat 0, 1, 2
  std::vector<scene::ObjectRef> price;    // price tag of goat 1 (entry 0) and goat 2 (entry 1)
  std::vector<scene::ObjectRef> details;  // detail panel of goat 0, 1, 2
  scene::ObjectRef buy1, buy2;
  scene::ObjectRef play1, play2, play3;
  scene::ObjectRef menu;
  scene::ObjectRef goatSelection;
  scene::ObjectRef warn1, warn2;  // not-enough-coins notices
  scene::ComponentRef<ui::UiLabel> coinText;

 private:
  void showBank();
  /// The buttons, tags and panels of one row of the refresh.
  void showRow(int shown, bool owned);
  void setWatchVideoBar(bool shown);
};

}  // namespace hw::menus
