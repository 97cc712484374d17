// The goat selection panel: the rows of its refresh, stepping, buying with coins, and the goat
// put into effect when a game starts.
#include "menus/goat_selection.h"
#include "menus/goat_true_script.h"
#include "menus/main_menu_script.h"
#include "common/saved_keys.h"
#include "menus_test_scenes.h"
#include "menu_fixture.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/ui/ui_label.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace hw::menus {
namespace {

using testing::MenuFixture;

// Drives the goat selection panel as a player would and reads the outcome from both the saved keys
// and the objects on show. The shared open() saves a choice, a bank and two ownership flags, loads
// the menu scene and opens the panel through the menu's own operation; the tests then refresh,
// step, buy or go back. The last suite leaves the menu out: it loads a single body under the
// Gameplay name and checks which material and saved value the choice leads to.
class Selection : public MenuFixture {
 protected:
  /// The menu scene with the selection panel opened from the menu, as a player does.
  void open(int goatNum, int totalCoins, int available1 = 0, int available2 = 0) {
    // The keys are saved before the scene loads, so its first frame already works from them.
    store().setInt(common::kGoatNum, goatNum);
    store().setInt(common::kTotalCoins, totalCoins);
    store().setInt(common::kAvailable1, available1);
    store().setInt(common::kAvailable2, available2);
    load(kMenuScene);
    frame();
    behaviour<MainMenuScript>("Logic").Goat();
    // This frame lets the panel, now open, refresh its row before a test looks at it.
    frame();
  }
  GoatSelection& panel() { return behaviour<GoatSelection>("Selection"); }
  std::string bank() { return behaviour<ui::UiLabel>("Selection/Bank").text; }
};

TEST_F(Selection, FreshInstallShowsGoatZeroWithItsPlayButtonAndAnEmptyBank) {
  open(0, 0);
  EXPECT_TRUE(shown("SelGoat0"));
  EXPECT_TRUE(shown("Selection/Play1"));
  EXPECT_TRUE(shown("Selection/Details0"));
  EXPECT_EQ(bank(), "$  0");
  // open() does not write kAvailable, so finding the key here shows that the scene's own code
  // stored it.
  EXPECT_TRUE(store().has(common::kAvailable));
  EXPECT_EQ(store().getInt(common::kAvailable), 0);
}

// The saved keys a row starts from and what the panel must then show. The flags in shown follow
// the order of the paths array in the test below; the two lists must be changed together.
struct RowCase {
  const char* name;
  int goatNum, available1, available2;
  int goatnum;  // the class-wide shown goat
  // Price1 Price2 Details0 Details1 Details2 Play1 Play2 Play3 Buy1 Buy2 WatchVideoBar
  std::array<bool, 11> shown;
  // GoogleTest prints a parameter through this, so a failure names the case instead of dumping its
  // bytes.
  friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

class SelectionRows : public Selection, public ::testing::WithParamInterface<RowCase> {};

TEST_P(SelectionRows, RefreshShowsTheRowOfTheShownGoat) {
  const RowCase& c = GetParam();
  open(c.goatNum, 123, c.available1, c.available2);
  EXPECT_EQ(GoatSelection::goatnum(rt()), c.goatnum);
  const std::array<const char*, 11> paths{
      "Selection/Price1", "Selection/Price2", "Selection/Details0", "Selection/Details1", "Selection/Details2",
      "Selection/Play1",  "Selection/Play2",  "Selection/Play3",    "Selection/Buy1",     "Selection/Buy2",
      "Selection/WatchVideoBar"};
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(shown(paths[i]), c.shown[i]) << paths[i];
  EXPECT_FALSE(shown("Menu"));
  EXPECT_EQ(bank(), "$  123");
  // Refreshing the panel must leave the saved choice as it was.
  EXPECT_EQ(store().getInt(common::kGoatNum), c.goatNum);
}

// The locked rows set the other goat's flag: goat1_locked has available1 = 0 and available2 = 1,
// and still shows Price1, Details1, Buy1 and the video bar. An owned goat opened this way shows
// its details alone.
INSTANTIATE_TEST_SUITE_P(
    Goats, SelectionRows,
    ::testing::Values(
        RowCase{"goat0", 0, 0, 0, 0, {false, false, true, false, false, true, false, false, false, false, false}},
        RowCase{"goat1_locked", 1, 0, 1, 1, {true, false, false, true, false, false, false, false, true, false, true}},
        RowCase{"goat1_owned", 1, 1, 0, 1, {false, false, false, true, false, false, false, false, false, false, false}},
        RowCase{"goat2_locked", 2, 1, 0, 2, {false, true, false, false, true, false, false, false, false, true, true}},
        RowCase{"goat2_owned", 2, 0, 1, 2, {false, false, false, false, true, false, false, false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
  int from;
  const char* operation;
  int to;
};

class SelectionSteps : public Selection, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SelectionSteps, StepsStayWithinTheThreeGoats) {
  const StepCase& c = GetParam();
  open(c.from, 0);
  ASSERT_TRUE(call("Selection", c.operation));
  // Checked once straight after the call and again after a frame, so a refresh that changed the
  // stored number would be noticed. The shown goat is compared only after the frame.
  EXPECT_EQ(store().getInt(common::kGoatNum), c.to);
  frame();
  EXPECT_EQ(store().getInt(common::kGoatNum), c.to);
  EXPECT_EQ(GoatSelection::goatnum(rt()), c.to);
}

INSTANTIATE_TEST_SUITE_P(Edges, SelectionSteps,
                         ::testing::Values(StepCase{0, "next", 1}, StepCase{1, "next", 2}, StepCase{2, "next", 2},
                                           StepCase{2, "previous", 1}, StepCase{1, "previous", 0},
                                           StepCase{0, "previous", 0}));

// Three steps from the last goat must not run past it or wrap round. open() leaves goat 2 unowned,
// which is why its buy button is expected to stay.
TEST_F(Selection, SteppingPastGoatTwoKeepsTheChoiceAndTheBuyButton) {
  open(2, 0);
  for (int i = 0; i < 3; ++i) {
    panel().next();
    frame();
  }
  EXPECT_EQ(store().getInt(common::kGoatNum), 2);
  EXPECT_TRUE(shown("SelGoat2"));
  EXPECT_FALSE(shown("SelGoat1"));
  EXPECT_TRUE(shown("Selection/Buy2"));
}

// bankAfter is the bank once the purchase is done; for a refused one it equals coins.
struct BuyCase {
  const char* name;
  int goat, coins;
  bool bought;
  int bankAfter;
  friend void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }
};

class SelectionBuying : public Selection, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(SelectionBuying, BuysAtThePriceAndRefusesBelowItWritingNothing) {
  const BuyCase& c = GetParam();
  open(c.goat, c.coins);
  // Taken after open(), so keys written while the scene started are not counted against Buying().
  const auto before = store().entries();
  // No frame runs between this call and the checks, so the buttons and warnings must be switched
  // by Buying() itself, not by a later refresh.
  panel().Buying();
  const std::string_view owned = c.goat == 1 ? common::kAvailable1 : common::kAvailable2;
  const bool isGoat1 = c.goat == 1;
  if (c.bought) {
    EXPECT_EQ(store().getInt(common::kTotalCoins), c.bankAfter);
    EXPECT_EQ(store().getInt(owned), 1);
    // A purchase also stores the number of the goat just bought under kOk.
    EXPECT_EQ(store().getInt(common::kOk), c.goat);
  } else {
    const auto after = store().entries();
    ASSERT_EQ(after.size(), before.size());
    // Entries are compared by position, so a refusal must leave their number, keys, order and
    // integer values as they were.
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].key, before[i].key);
      EXPECT_EQ(after[i].intValue, before[i].intValue) << after[i].key;
    }
  }
  EXPECT_EQ(shown(isGoat1 ? "Selection/Price1" : "Selection/Price2"), !c.bought);
  // Play buttons are numbered one above the goat, Play2 for goat 1 and Play3 for goat 2, while
  // prices, buy buttons and warnings use the goat's own number.
  EXPECT_EQ(shown("Selection/Play2"), c.bought && isGoat1);
  EXPECT_EQ(shown("Selection/Play3"), c.bought && !isGoat1);
  EXPECT_EQ(shown("Selection/Buy1"), !c.bought && isGoat1);
  EXPECT_EQ(shown("Selection/Buy2"), !c.bought && !isGoat1);
  EXPECT_EQ(shown("Selection/Warn1"), !c.bought && isGoat1);
  EXPECT_EQ(shown("Selection/Warn2"), !c.bought && !isGoat1);
  EXPECT_FALSE(shown("Selection/Play1"));
  EXPECT_FALSE(shown("Menu"));
}

// Goat 1 costs 5000 and goat 2 costs 10000, and the exact sum is enough: 7500 - 5000 leaves 2500,
// 5000 - 5000 leaves 0, and 4999 buys nothing. The last case makes sure goat 2 is not sold at goat
// 1's price.
INSTANTIATE_TEST_SUITE_P(Prices, SelectionBuying,
                         ::testing::Values(BuyCase{"goat1_exact", 1, 5000, true, 0},
                                           BuyCase{"goat1_short", 1, 4999, false, 4999},
                                           BuyCase{"goat1_more", 1, 7500, true, 2500},
                                           BuyCase{"goat2_exact", 2, 10000, true, 0},
                                           BuyCase{"goat2_short", 2, 9999, false, 9999},
                                           BuyCase{"goat2_with_goat1_price", 2, 5000, false, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Selection, BuyingGoatZeroDoesNothing) {
  // 20000 would pay for either of the other goats, so nothing here can be put down to a lack of
  // coins.
  open(0, 20000);
  const auto before = store().entries().size();
  panel().Buying();
  EXPECT_EQ(store().getInt(common::kTotalCoins), 20000);
  EXPECT_EQ(store().entries().size(), before);
}

TEST_F(Selection, ANotEnoughCoinsNoticeStaysWhileTheGoatIsShown) {
  open(1, 100);
  panel().Buying();
  // The refresh in these frames must not hide the notice; only stepping to another goat does.
  frames(3);
  EXPECT_TRUE(shown("Selection/Warn1"));
  panel().previous();
  frame();
  EXPECT_FALSE(shown("Selection/Warn1"));
}

TEST_F(Selection, BackShowsTheMenu) {
  open(0, 0);
  panel().Back();
  EXPECT_TRUE(shown("Menu"));
  EXPECT_FALSE(shown("Selection"));
}

// availBefore seeds kAvail with a value that a played goat must overwrite and a refused one must
// leave alone.
struct ChoiceCase {
  const char* name;
  int goatNum, available, available1, available2, availBefore;
  int availAfter;
  int material;  // -1: the scene's own
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class GoatChoice : public MenuFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(GoatChoice, OwnedPickIsPlayedAndALockedOneKeepsTheSceneMaterial) {
  const ChoiceCase& c = GetParam();
  store().setInt(common::kGoatNum, c.goatNum);
  store().setInt(common::kAvailable, c.available);
  store().setInt(common::kAvailable1, c.available1);
  store().setInt(common::kAvailable2, c.available2);
  store().setInt(common::kAvail, c.availBefore);
  // The shape starts in a grey that is none of the three materials, so an untouched colour can be
  // told from an assigned one.
  load(R"({"objects": [{"name": "Body", "components": [
    {"type": "ShapeRenderer", "color": [0.5, 0.5, 0.5, 1]},
    {"type": "GoatTrueScript", "materials": [[1, 1, 1, 1], [0.2, 0.2, 0.2, 1], [0.9, 0.6, 0.2, 1]]}]}]})",
       "Gameplay");
  frame();
  EXPECT_EQ(store().getInt(common::kAvail), c.availAfter);
  const std::array<math::Vec4, 3> materials{math::Vec4(1, 1, 1, 1), math::Vec4(0.2f, 0.2f, 0.2f, 1),
                                            math::Vec4(0.9f, 0.6f, 0.2f, 1)};
  const math::Vec4 expected = c.material < 0 ? math::Vec4(0.5f, 0.5f, 0.5f, 1) : materials[static_cast<size_t>(c.material)];
  EXPECT_EQ(behaviour<graphics::ShapeRenderer>("Body").color, expected);
}

// Goats 1 and 2 are played when their own flag is 1, but goat 0 when kAvailable is 0. So goat0
// turns kAvail from 2 into 0 and takes material 0, while goat0_flag_not_zero keeps both the 2 and
// the grey. The locked cases set the other goat's flag to show that it does not count.
INSTANTIATE_TEST_SUITE_P(Cases, GoatChoice,
                         ::testing::Values(ChoiceCase{"goat0", 0, 0, 0, 0, 2, 0, 0},
                                           ChoiceCase{"goat1_owned", 1, 0, 1, 0, 0, 1, 1},
                                           ChoiceCase{"goat1_locked", 1, 0, 0, 1, 2, 2, -1},
                                           ChoiceCase{"goat2_owned", 2, 0, 0, 1, 0, 2, 2},
                                           ChoiceCase{"goat2_locked", 2, 0, 1, 0, 1, 1, -1},
                                           ChoiceCase{"goat0_flag_not_zero", 0, 1, 1, 1, 2, 2, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hw::menus
