// The shipped main menu as a player meets it: taps reach only the front panel's buttons, and
// every button of every screen is whole on screen and clear of the host-button strip at the
// window sizes the game supports.
#include "common/saved_keys.h"
#include "menu_fixture.h"
#include "platform/host/host_bridge.h"
#include "platform/input/input_script.h"
#include "platform/input/scripted_source.h"
#include "platform/log/log.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hw::menus {
namespace {

using testing::MenuFixture;

// Runs each test on the real MainMenu scene rather than on inline data. Buttons can be pressed in
// two ways: clickNow() names a button by its path, while tapAt() sends a pointer through the input
// layer, so whatever lies in front at that point can take the tap.
class ShippedMenu : public MenuFixture {
 protected:
  void SetUp() override {
    log::setConsoleEnabled(false);
    // A fatal failure in SetUp() keeps the test body from running, so the tests can count on a
    // loaded menu.
    ASSERT_TRUE(rt().loadSceneNow("MainMenu")) << rt().lastLoadError();
    frame();
  }
  void TearDown() override {
    // The input layer was given a raw pointer to the script, so it has to let go of it before the
    // fixture destroys script_.
    if (script_) rt().input().removeSource(script_.get());
    log::setConsoleEnabled(true);
  }
  ui::UiService& ui() { return *rt().service<ui::UiService>(); }
  /// Clicks by path, as an input script does, and runs the frame.
  void clickNow(const std::string& path) {
    // ASSERT leaves this helper but not the test that called it: after a failed click the test
    // goes on and is reported as failed.
    ASSERT_TRUE(ui().click(rt(), path)) << path;
    frame();
  }
  // Lays the interface out afresh and looks for the button by identity, so the rectangle is the
  // one in force at the time of the call. It can be kept and tapped later, when something else
  // covers the button. A button that is not laid out fails the test without stopping it, since
  // ASSERT cannot be used in a function that returns a value.
  ui::ScreenRect rectOf(const std::string& path) {
    const ui::UiButton* b = object(path).component<ui::UiButton>();
    for (const ui::PlacedElement& p : ui().layout(rt()))
      if (p.element == b) return p.rect;
    ADD_FAILURE() << path << " is not laid out";
    return {};
  }
  /// A pointer tap at the centre of `rect`, played through the input layer.
  void tapAt(const ui::ScreenRect& rect) {
    const int x = static_cast<int>(rect.x + rect.width * 0.5f);
    const int y = static_cast<int>(rect.y + rect.height * 0.5f);
    // The assignment to script_ below destroys the previous script, so that one has to be taken
    // off the input layer first.
    if (script_) rt().input().removeSource(script_.get());
    const std::string text = "0 pointer " + std::to_string(x) + " " + std::to_string(y) + " down\n1 pointer " +
                             std::to_string(x) + " " + std::to_string(y) + " up\n";
    auto parsed = input::InputScript::parse(text, "tap.input");
    ASSERT_TRUE(parsed) << parsed.error;
    // The script's frame 0 is tied to the frame after the current one. The press and the release
    // then fall into the frames run below, with one frame to spare for what the tap sets off.
    script_ = std::make_unique<input::ScriptedSource>(std::move(*parsed.script), rt().clock().frameCount + 1);
    rt().input().addSource(script_.get());
    frames(3);
  }

  // Owns the script of the last tap. It stays registered with the input layer until the next tap
  // or TearDown().
  std::unique_ptr<input::ScriptedSource> script_;
};

TEST_F(ShippedMenu, ATapOnTheNextButtonUnderTheRatePopupKeepsTheGoat) {
  clickNow("Menu/Goats");
  clickNow("Selection/Next");  // a locked goat: its watch-video bar offers the rate popup
  const int goat = store().getInt(common::kGoatNum);
  ASSERT_TRUE(shown("Selection/GoatDisplay/SelGoat1"));
  // Taken before the popup opens, so that the same spot can be tapped with the popup in front and
  // again once it is gone.
  const ui::ScreenRect next = rectOf("Selection/Next");
  clickNow("Selection/WatchVideoBar/Rate");
  ASSERT_TRUE(shown("RatePopup"));

  tapAt(next);
  EXPECT_TRUE(shown("Selection/GoatDisplay/SelGoat1")) << "the '>' under the popup took the tap";
  // The display and the saved goat number are checked separately, because a tap that got through
  // could change either of them.
  EXPECT_EQ(store().getInt(common::kGoatNum), goat);
  EXPECT_TRUE(shown("RatePopup"));

  tapAt(rectOf("RatePopup/Later"));  // the popup's own button
  EXPECT_FALSE(shown("RatePopup"));
  // The same point as the first tap. That it works now shows that the popup was what held the
  // first one back, not a wrong position.
  tapAt(next);
  EXPECT_TRUE(shown("Selection/GoatDisplay/SelGoat2")) << "with the popup closed the '>' must work again";
}

TEST_F(ShippedMenu, FourWatchedVideosUnlockTheLockedGoatAndEachPaysAThousand) {
  clickNow("Menu/Goats");
  clickNow("Selection/Next");
  ASSERT_TRUE(shown("Selection/GoatDisplay/SelGoat1"));
  ASSERT_EQ(store().getInt("available1"), 0);
  // The payouts are measured against the coins held at the start, so the test does not depend on
  // what a new player is given.
  const int bank = store().getInt(common::kTotalCoins);
  const ui::ScreenRect video = rectOf("Selection/WatchVideoBar/Video");
  for (int watched = 1; watched <= 4; ++watched) {
    tapAt(video);  // as a player taps it
    ASSERT_NE(rt().findByName(host::RewardedVideoPanel::kObjectName), nullptr) << "video " << watched;
    tapAt(video);  // the video covers the bar: a second tap asks for nothing
    // 260 frames of 0.02 s are 5.2 s.
    frames(260);   // past the desktop host's 5 s video
    // Looked up anew in each round, because the panel with its close button is gone again after
    // every video.
    const ui::ScreenRect close = rectOf(std::string(host::RewardedVideoPanel::kCloseButton));
    tapAt(close);
    EXPECT_EQ(rt().findByName(host::RewardedVideoPanel::kObjectName), nullptr) << "video " << watched;
    // Compared with the running total: after the third video it must be bank + 3000. A second
    // payout for the extra tap would show here at once.
    EXPECT_EQ(store().getInt(common::kTotalCoins), bank + 1000 * watched) << "video " << watched;
    // The goat stays locked through videos 1 to 3 and opens with the fourth, not earlier.
    EXPECT_EQ(store().getInt("available1"), watched == 4 ? 1 : 0) << "video " << watched;
  }
}

TEST_F(ShippedMenu, FiveMenuButtonsTakeTurnsSwellingOneAtATime) {
  const char* buttons[] = {"Menu/Packs", "Menu/Social", "Menu/Coins", "Menu/Goats", "Menu/Rate"};
  std::vector<float> rest;
  // The widths at rest are measured before the loop, one frame after loading. They are the
  // yardstick for the whole test, so no button may be swollen yet at this point.
  for (const char* b : buttons) rest.push_back(rectOf(b).width);
  std::string order;
  for (int i = 0; i < 700; ++i) {  // 14 s: two rounds of the cycle
    frame();
    int swollen = -1, count = 0;
    for (int b = 0; b < 5; ++b)
      if (rectOf(buttons[b]).width > rest[static_cast<size_t>(b)] * 1.05f) {
        // A button counts as swollen above 1.05 times its resting width, so small rounding
        // differences in the layout are not taken for animation.
        swollen = b;
        ++count;
      }
    ASSERT_LE(count, 1) << "two buttons animate at once at frame " << i;
    // Adds a digit only when the swollen button differs from the last one written. A swelling that
    // lasts many frames gives one digit, and frames in which all buttons rest add nothing.
    if (swollen >= 0 && (order.empty() || order.back() != static_cast<char>('0' + swollen)))
      order += static_cast<char>('0' + swollen);
  }
  // The first ten digits are two full rounds; whatever the 14 s hold beyond them is cut off.
  EXPECT_EQ(order.substr(0, 10), "0123401234") << "Goat pack, Follow us, Coins, Goats, Rate, and round again";
}

TEST_F(ShippedMenu, TheSignInButtonAndTheAdvertButtonsAreThere) {
  auto& host = *rt().service<host::HostBridge>();
  auto asked = [&](const std::string& method) {
    for (const host::HostCall& c : host.recentCalls())
      if (c.method == method) return true;
    return false;
  };
  // Empties the captured log so that lines from loading the menu cannot decide the check below.
  log::clearCaptured();
  clickNow("Menu/SignIn");
  EXPECT_FALSE(log::captured("no component of")) << "the sign-in button is bound to nothing";
  // Makes sure the advert has not been asked for yet, so that the call found below must come from
  // the Options button.
  EXPECT_FALSE(asked("OpenSet"));
  clickNow("Menu/OptionsButton");
  EXPECT_TRUE(asked("OpenSet")) << "the Options button asks for its advert";
  clickNow("Menu/Goats");
  EXPECT_TRUE(asked("OpenChapter"));
  EXPECT_TRUE(shown("Selection")) << "the Goats button still opens the goat selection";
}

// One row of the screen table: the clicks that lead to a screen and the root whose buttons are
// then checked.
struct MenuScreen {
  const char* name;
  std::vector<const char*> clicks;  // from the menu as loaded
  const char* front;                // the root whose buttons must all take their taps
};

TEST_F(ShippedMenu, EveryButtonOfEachScreenIsWholeOnScreenAndTakesTapsOverItsWholeFace) {
  const MenuScreen screens[] = {
      {"menu", {}, "Menu"},
      {"host strip", {}, "HostButtons"},
      {"selection, owned goat", {"Menu/Goats"}, "Selection"},
      {"selection, locked goat", {"Menu/Goats", "Selection/Next"}, "Selection"},
      {"goat pack", {"Menu/Packs"}, "GoatPackPanel"},
      {"coins pack", {"Menu/Coins"}, "CoinsPackPanel"},
      {"ratings", {"Menu/Rate"}, "Ratings"},
      {"rate popup", {"Menu/Goats", "Selection/Next", "Selection/WatchVideoBar/Rate"}, "RatePopup"},
  };
  const math::Vec2 sizes[] = {{800, 480}, {1280, 720}, {3840, 2160}};
  for (const MenuScreen& screen : screens) {
    // Each screen starts from a freshly loaded menu, so panels opened for the row before cannot
    // lie over this one.
    ASSERT_TRUE(rt().loadSceneNow("MainMenu")) << rt().lastLoadError();
    frame();
    for (const char* c : screen.clicks) clickNow(c);
    for (const math::Vec2 size : sizes) {
      // No frame is run after the change: layout() and buttonAt() are asked straight away and must
      // already go by the new size.
      ui().setScreenSize(size);
      const std::string where = std::string(screen.name) + " at " + std::to_string(static_cast<int>(size.x)) + "x" +
                                std::to_string(static_cast<int>(size.y));
      int checked = 0;
      for (const ui::PlacedElement& p : ui().layout(rt())) {
        auto* b = dynamic_cast<ui::UiButton*>(p.element);
        // Keeps the pressable buttons whose path begins with the front root. rfind() with position
        // 0 tests for a prefix, so "Menu" accepts "Menu/Goats" and drops "Selection/Next".
        if (!b || !b->pressable() || b->object().path().rfind(screen.front, 0) != 0) continue;
        ++checked;
        const ui::ScreenRect& r = p.rect;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= size.x && r.y + r.height <= size.y)
            << where << ": " << b->object().path() << " runs off the screen";
        // Points over the whole face, an edge pixel in from each side.
        for (const float fx : {0.0f, 0.5f, 1.0f})
          for (const float fy : {0.0f, 0.5f, 1.0f}) {
            // Nine points for each button. With x = 40 and a width of 100 the columns are 41, 90
            // and 139, so the outer points still lie inside the face.
            const math::Vec2 pt{r.x + 1.0f + fx * (r.width - 2.0f), r.y + 1.0f + fy * (r.height - 2.0f)};
            // Compares the button found with this very button, so both a gap in the face and
            // another button lying over it fail.
            EXPECT_EQ(ui().buttonAt(rt(), pt), b)
                << where << ": something in front covers " << b->object().path() << " at (" << pt.x << ", " << pt.y << ")";
          }
      }
      // Without this a screen that never opened would pass, as the loop would have had nothing to
      // check.
      EXPECT_GT(checked, 0) << where << ": no button of " << screen.front << " is shown";
    }
  }
}

}  // namespace
}  // namespace hw::menus
