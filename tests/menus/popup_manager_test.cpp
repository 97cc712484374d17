// The popups and the rewarded-video economy: the first start, the rating popup, the video
// counters, the rewarded video through the desktop host and the no-internet notice.
#include "menus/goat_selection.h"
#include "menus/popup_control.h"
#include "menus/popup_manager.h"
#include "menus/watch_video_script.h"
#include "common/saved_keys.h"
#include "menus_test_scenes.h"
#include "menu_fixture.h"
#include "platform/host/host_bridge.h"
#include "platform/ui/ui_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <string>

namespace hw::menus {
namespace {

using testing::MenuFixture;

// Exercises the popup manager in the menu scene: its start, the rating popup, the goats and coins
// earned by watching videos, and a notice that hides itself. Results are read from the store and
// from object flags, while the chosen goat is kept per runtime and reached through
// GoatSelection::goatnum(). Timed tests count game time in frames of 0.02 s, so the number of
// frames stepped before each check matters. The rewarded video runs from the manager through the
// host to a panel whose close button must be clicked before coins are paid.
class Popups : public MenuFixture {
 protected:
  PopupManager& popups() { return behaviour<PopupManager>("Popups"); }
};

TEST_F(Popups, AnyStartLeavesTheUnlockPopupHiddenAndMarksTheRun) {
  // The second pass loads over the same runtime and store, so a repeated start is covered as well
  // as the first.
  for (int run = 0; run < 2; ++run) {
    load(kMenuScene);
    frame();
    EXPECT_FALSE(shown("Unlock50")) << "start " << run;
    EXPECT_TRUE(shown("CrossPromo")) << "start " << run;
    EXPECT_TRUE(shown("MenuGoatDisplay")) << "start " << run;
    EXPECT_TRUE(PopupControl::popupstart(rt()));
    // pm() must follow the reload and point at the manager of the scene now loaded.
    EXPECT_EQ(PopupManager::pm(rt()), &popups());
  }
}

TEST_F(Popups, RatingPopupShowsOnAFreshInstallAndAcceptingItUnlocksBothGoatsFree) {
  load(kMenuScene);
  frame();
  // An arbitrary balance, checked again after ratedgame() to show that the unlock costs nothing.
  store().setInt(common::kTotalCoins, 42);
  popups().popupcheck();
  EXPECT_TRUE(shown("RatePopup"));
  popups().ratedgame();
  EXPECT_FALSE(shown("RatePopup"));
  EXPECT_TRUE(shown("GoatDisplay"));
  EXPECT_EQ(store().getInt(common::kAvailable1), 1);
  EXPECT_EQ(store().getInt(common::kAvailable2), 1);
  EXPECT_EQ(store().getInt(common::kPurchased1), 1);
  EXPECT_EQ(store().getInt(common::kAlreadyRated), 1);
  EXPECT_EQ(store().getInt(common::kTotalCoins), 42);
  popups().ratepopon();
  // The same check showed the popup earlier; since then ratedgame() has saved kAlreadyRated as 1,
  // which keeps it hidden.
  popups().popupcheck();
  EXPECT_FALSE(shown("RatePopup"));
}

TEST_F(Popups, FirstRunSetsTheVideoCountersOnce) {
  load(kMenuScene);
  frame();
  EXPECT_EQ(store().getInt(common::kFirsttimeInstall), 1);
  EXPECT_EQ(store().getInt(common::kWatchVideo1), 3);
  EXPECT_EQ(store().getInt(common::kWatchVideo2), 3);
  // Any value other than 3 would do here: if the second load set the counters again, it would
  // show.
  store().setInt(common::kWatchVideo1, 1);
  load(kMenuScene);
  frame();
  EXPECT_EQ(store().getInt(common::kWatchVideo1), 1);
}

struct VideoCase {
  const char* name;
  int goat;
  bool firstRunDone;  // the counters were set to 3
  int watchesToUnlock;
};

class VideoCountdown : public Popups, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoCountdown, TheGoatIsOwnedOnTheWatchAfterTheCounterRunsOut) {
  const VideoCase& c = GetParam();
  // A fresh store gets its counters from the first run; without it they stay absent.
  if (!c.firstRunDone) store().setInt(common::kFirsttimeInstall, 1);
  load(kMenuScene);
  frame();
  // Picks the goat whose keys watchedvideo() works on; the other goat's key is checked at the end
  // to stay 0.
  GoatSelection::goatnum(rt()) = c.goat;
  const std::string owned = "available" + std::to_string(c.goat);
  const std::string counter = "WatchVideo" + std::to_string(c.goat);
  // With the counter at 3, watches 1 to 3 leave 2, 1 and 0 and the goat is still not owned; the
  // fourth watch gives it. With the counter absent the loop does not run, and the first watch is
  // enough.
  for (int watch = 1; watch < c.watchesToUnlock; ++watch) {
    popups().watchedvideo();
    EXPECT_EQ(store().getInt(owned), 0) << "watch " << watch;
    EXPECT_EQ(store().getInt(counter), 3 - watch);
  }
  popups().watchedvideo();
  EXPECT_EQ(store().getInt(owned), 1);
  // The unlocking watch leaves the counter at 0 and does not take it to -1.
  EXPECT_EQ(store().getInt(counter), 0);
  const std::string other = c.goat == 1 ? "available2" : "available1";
  EXPECT_EQ(store().getInt(other), 0);
}

INSTANTIATE_TEST_SUITE_P(Counters, VideoCountdown,
                         ::testing::Values(VideoCase{"goat1", 1, true, 4}, VideoCase{"goat2", 2, true, 4},
                                           VideoCase{"goat1_counter_absent", 1, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Popups, RewardAddsAThousandCoinsEachTime) {
  load(kMenuScene);
  store().setInt(common::kTotalCoins, 250);
  popups().addCoins();
  EXPECT_EQ(store().getInt(common::kTotalCoins), 1250);
  popups().addCoins();
  EXPECT_EQ(store().getInt(common::kTotalCoins), 2250);
  // Near the top of the saved integer's range the bank stays full instead of going negative.
  store().setInt(common::kTotalCoins, std::numeric_limits<std::int32_t>::max() - 10);
  // 2147483637 + 1000 would pass the 32-bit limit of 2147483647, so the sum is held at that limit.
  popups().addCoins();
  EXPECT_EQ(store().getInt(common::kTotalCoins), std::numeric_limits<std::int32_t>::max());
}

TEST_F(Popups, ARewardedVideoAsksTheHostByNameAndPaysAThousandOnceWatched) {
  load(kMenuScene);
  frame();
  store().setInt(common::kTotalCoins, 10);
  auto& host = *rt().service<host::HostBridge>();
  auto& ui = *rt().service<ui::UiService>();
  popups().watchvideo();
  ASSERT_FALSE(host.recentCalls().empty());
  EXPECT_EQ(host.recentCalls().back().method, "ad2000");
  EXPECT_TRUE(host.recentCalls().back().args.empty()) << "the completion must stay in the game";
  frames(200);  // 4 s of the desktop host's 5 s video
  EXPECT_EQ(store().getInt(common::kTotalCoins), 10) << "paid before the video was watched";
  EXPECT_FALSE(ui.click(rt(), host::RewardedVideoPanel::kCloseButton));
  // 251 frames in all, or 5.02 s, just past the end of the video, when the close button starts to
  // take clicks.
  frames(51);
  ASSERT_TRUE(ui.click(rt(), host::RewardedVideoPanel::kCloseButton));
  frame();
  EXPECT_EQ(store().getInt(common::kTotalCoins), 1010);
  // Another 6 s, longer than a whole video, so that a late second payment would be caught.
  frames(300);
  EXPECT_EQ(store().getInt(common::kTotalCoins), 1010) << "one video pays once";
}

// Each call starts its own three-second wait and the second does not extend the first: calls at 0
// s and 2 s hide the notice at 3 s and again at 5 s.
TEST_F(Popups, NoInternetNoticeHidesThreeSecondsAfterEachCall) {
  load(kMenuScene);
  frame();
  popups().checkinternetenable();
  frames(100);  // 2 s
  popups().checkinternetenable();
  frames(49);   // 2.98 s after the first call
  EXPECT_TRUE(shown("NoInternet"));
  frames(2);    // 3.02 s: the first call's hide
  EXPECT_FALSE(shown("NoInternet"));
  // Shown again by hand, so that the second call's hide has something to act on.
  object("NoInternet").setActive(true);
  frames(97);   // 4.96 s
  EXPECT_TRUE(shown("NoInternet"));
  frames(3);    // 5.02 s: the second call's hide
  EXPECT_FALSE(shown("NoInternet"));
}

TEST_F(Popups, CheckPopupDisplayDrawsBothAnswers) {
  load(kMenuScene);
  int yes = 0;
  for (int i = 0; i < 400; ++i) yes += popups().checkpopupdisplay() ? 1 : 0;
  // If both answers are equally likely, 400 draws give 200 on average with a standard deviation of
  // 10, so these limits lie six deviations out and chance failures are very rare.
  EXPECT_GT(yes, 140);
  EXPECT_LT(yes, 260);
}

TEST_F(Popups, WatchVideoBarFollowsTheSelectionPanel) {
  store().setInt(common::kGoatNum, 1);
  load(kMenuScene);
  frame();
  // The menu hides this panel at the start, so the test opens it directly.
  object("Selection").setActive(true);
  frame();
  EXPECT_TRUE(shown("Selection/WatchVideoBar"));
  // Once goat 1 is owned the bar goes, although the panel is still open.
  store().setInt(common::kAvailable1, 1);
  frame();
  EXPECT_FALSE(shown("Selection/WatchVideoBar"));
}

}  // namespace
}  // namespace hw::menus
