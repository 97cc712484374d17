// The main menu: the first run's keys, the menu goat, the sound switch, the panels each button
// leaves shown, and the rating panel's counter.
#include "menus/main_menu_script.h"
#include "menus/music_script.h"
#include "common/saved_keys.h"
#include "menus_test_scenes.h"
#include "menu_fixture.h"
#include "platform/audio/sound_source.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace hw::menus {
namespace {

using testing::MenuFixture;

// Drives the main menu's scripts through a small scene: a test puts keys in the store, loads the
// scene, steps frames or presses a button, and reads back object flags, sound sources and saved
// keys. The store is the shared state, and kMusic is inverted in it: 0 means sound on and 1 means
// sound off. Tests on this fixture have the scene loaded before their body runs, so they start
// without an install key. A test that needs keys in place at the start uses a fixture that loads
// nothing and calls load() itself.
class MainMenu : public MenuFixture {
 protected:
  void SetUp() override { load(kMenuScene); }
  MainMenuScript& script() { return behaviour<MainMenuScript>("Logic"); }
};

TEST_F(MainMenu, FreshStoreFirstFrameWritesInstallAndTurnsSoundOn) {
  ASSERT_FALSE(store().has(common::kInstall));
  frame();
  EXPECT_EQ(store().getInt(common::kInstall), 1);
  EXPECT_EQ(store().getInt(common::kMusic), 0);
  // The value 0 alone would not settle it if a missing key also reads as 0, so this checks that
  // the key was really written.
  EXPECT_TRUE(store().has(common::kMusic));
  EXPECT_TRUE(shown("Menu"));
  EXPECT_FALSE(shown("Selection"));
  EXPECT_FALSE(shown("GoatPackPanel"));
  EXPECT_FALSE(shown("CoinsPackPanel"));
  EXPECT_TRUE(shown("Goat0"));
  EXPECT_FALSE(shown("Goat1"));
  EXPECT_FALSE(shown("Goat2"));
  // The button shown is the one that offers the change: sound is on, so VolOff is on screen.
  EXPECT_TRUE(shown("Menu/VolOff"));
  EXPECT_FALSE(shown("Menu/VolOn"));
}

class MainMenuSecondRun : public MenuFixture {};

TEST_F(MainMenuSecondRun, InstalledStoreKeepsTheSoundSwitchAndShowsTheLastGoat) {
  // Must be set before load(): with the install key present, the first frame leaves kMusic at 1
  // instead of writing 0.
  store().setInt(common::kInstall, 1);
  store().setInt(common::kMusic, 1);
  store().setInt(common::kAvail, 2);
  load(kMenuScene);
  frame();
  EXPECT_EQ(store().getInt(common::kMusic), 1);
  EXPECT_TRUE(shown("Menu/VolOn"));
  EXPECT_FALSE(shown("Menu/VolOff"));
  EXPECT_FALSE(shown("Goat0"));
  EXPECT_TRUE(shown("Goat2"));
}

struct MusicCase {
  int music;
  bool volOn, volOff;  // after a frame, starting from both shown
};

class MainMenuSoundSwitch : public MenuFixture, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MainMenuSoundSwitch, VolumeButtonsFollowTheKey) {
  const MusicCase& c = GetParam();
  store().setInt(common::kInstall, 1);
  load(kMenuScene);
  frame();
  // The first frame may already have hidden a button. With both forced on, a flag that is false
  // after the next frame was cleared by that frame.
  object("Menu/VolOn").setActive(true);
  object("Menu/VolOff").setActive(true);
  store().setInt(common::kMusic, c.music);
  frame();
  EXPECT_EQ(shown("Menu/VolOn"), c.volOn);
  EXPECT_EQ(shown("Menu/VolOff"), c.volOff);
}

// 0 and 1 each hide one button, while 2 and -1 hide neither, so the key is matched by exact value
// and not as zero against non-zero.
INSTANTIATE_TEST_SUITE_P(Values, MainMenuSoundSwitch,
                         ::testing::Values(MusicCase{0, false, true}, MusicCase{1, true, false},
                                           MusicCase{2, true, true}, MusicCase{-1, true, true}));

// The operation is looked up by name on Logic and also names the test case, so it must be unique
// and hold only characters GoogleTest allows in a test name.
struct PanelCase {
  const char* operation;
  // Menu, Selection, Ratings, GoatPackPanel, CoinsPackPanel, Goat0 right after the press
  std::array<bool, 6> after;
};

class MainMenuPanels : public MenuFixture, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(MainMenuPanels, EachButtonLeavesItsScreenShown) {
  const PanelCase& c = GetParam();
  load(kMenuScene);
  frame();
  // Start from every screen shown, so each button must hide what it lists.
  for (const char* p : {"Menu", "Selection", "Ratings", "GoatPackPanel", "CoinsPackPanel"}) object(p).setActive(true);
  // No frame may run between the press and the checks, because the next frame shows the menu goat
  // again.
  ASSERT_TRUE(call("Logic", c.operation));
  // The order must match PanelCase::after, since the two are compared by index.
  const std::array<const char*, 6> paths{"Menu", "Selection", "Ratings", "GoatPackPanel", "CoinsPackPanel", "Goat0"};
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(shown(paths[i]), c.after[i]) << paths[i];
}

// A true covers both a screen the button shows and one it leaves alone, as the panels all start
// shown. "cancels", for example, hides only Ratings.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MainMenuPanels,
    ::testing::Values(PanelCase{"Goat", {false, true, true, false, false, false}},
                      PanelCase{"showratings", {false, false, true, false, false, true}},
                      PanelCase{"GoatPack", {false, false, true, true, false, false}},
                      PanelCase{"CoinPack", {false, false, true, false, true, false}},
                      PanelCase{"BackPack", {true, false, false, false, false, true}},
                      PanelCase{"oks", {true, false, false, false, false, true}},
                      PanelCase{"cancels", {true, true, false, true, true, true}}),
    [](const auto& info) { return std::string(info.param.operation); });

TEST_F(MainMenu, GoatButtonShowsTheDisplayAndTheMenuGoatComesBackNextFrame) {
  frame();
  ASSERT_TRUE(call("Logic", "Goat"));
  EXPECT_TRUE(shown("GoatDisplay"));
  EXPECT_FALSE(shown("Goat0"));
  frame();
  EXPECT_TRUE(shown("Goat0"));
}

TEST_F(MainMenu, CancelsCountsUpAndOksSetsFour) {
  frame();
  script().cancels();
  script().cancels();
  EXPECT_EQ(store().getInt(common::kTickss), 2);
  script().cancels();
  EXPECT_EQ(store().getInt(common::kTickss), 3);
  script().oks();
  EXPECT_EQ(store().getInt(common::kTickss), 4);
  // From 3, adding one and setting four look the same; this second call tells them apart, as a
  // count would go on to 5.
  script().oks();
  EXPECT_EQ(store().getInt(common::kTickss), 4);
}

TEST_F(MainMenu, VolumeButtonsWriteTheKey) {
  frame();
  // The buttons are checked with no frame in between, so the call itself must swap them as well as
  // write the key.
  script().VolumeOff();
  EXPECT_EQ(store().getInt(common::kMusic), 1);
  EXPECT_TRUE(shown("Menu/VolOn"));
  EXPECT_FALSE(shown("Menu/VolOff"));
  script().VolumeOn();
  EXPECT_EQ(store().getInt(common::kMusic), 0);
  EXPECT_FALSE(shown("Menu/VolOn"));
  EXPECT_TRUE(shown("Menu/VolOff"));
}

TEST_F(MainMenu, PlayLoadsTheLoadingScreenAfterTheFrame) {
  frame();
  script().Play();
  // Play() only requests the scene; the old name still holds until the next frame step.
  EXPECT_EQ(rt().sceneName(), "MainMenu");
  frame();
  EXPECT_EQ(rt().sceneName(), "LoadingScene");
}

class Music : public MenuFixture {
 protected:
  audio::SoundSource& source(const char* path) { return behaviour<audio::SoundSource>(path); }
};

TEST_F(Music, SwitchSilencesEverySourceAndTurnsBackOnlyTheOthers) {
  store().setInt(common::kInstall, 1);
  load(kMenuScene);
  frame();
  EXPECT_TRUE(source("Speaker").enabled());
  EXPECT_TRUE(source("Goatling").enabled());
  behaviour<MainMenuScript>("Logic").VolumeOff();
  frame();
  EXPECT_FALSE(source("Speaker").enabled());
  EXPECT_FALSE(source("Goatling").enabled());
  behaviour<MainMenuScript>("Logic").VolumeOn();
  frame();
  EXPECT_TRUE(source("Speaker").enabled());
  EXPECT_FALSE(source("Goatling").enabled()) << "the goat's source comes back only by its own cycle";
}

TEST_F(Music, OtherValuesLeaveSourcesAsTheyAre) {
  store().setInt(common::kInstall, 1);
  store().setInt(common::kMusic, 7);
  load(kMenuScene);
  // One source is off and one on, so a change in either direction would show. Three frames are
  // also far too short for the goat's own cycle to switch its source.
  source("Speaker").setEnabled(false);
  frames(3);
  EXPECT_FALSE(source("Speaker").enabled());
  EXPECT_TRUE(source("Goatling").enabled());
}

TEST_F(Music, TheGoatPlaysFiveSecondsInEveryTwenty) {
  store().setInt(common::kInstall, 1);
  load(kMenuScene);
  // Game times at which the goat's source switches, over three periods of 0.02 s frames.
  std::vector<double> switches;
  bool on = true;
  // 3010 frames of 0.02 s make 60.2 s, a little over three periods to leave room for late
  // switches, which are due near 5, 20, 25, 40, 45 and 60 s.
  for (int i = 0; i < 3010; ++i) {
    frame(0.02f);
    if (source("Goatling").enabled() != on) {
      on = !on;
      switches.push_back(rt().clock().time);
    }
  }
  ASSERT_GE(switches.size(), 5u);
  // Each stretch is counted from the frame step that notices the source is on again, so a
  // stretch may run one frame over.
  EXPECT_NEAR(switches[0], 5.0, 0.021);
  for (size_t i = 1; i < switches.size(); ++i) {
    const double stretch = switches[i] - switches[i - 1];
    // switches[0] turns the source off, so odd i measures a silent stretch of 15 s and even i a
    // playing one of 5 s. The tolerance is one 0.02 s frame plus a little for rounding.
    EXPECT_NEAR(stretch, i % 2 == 1 ? 15.0 : 5.0, 0.021) << "stretch " << i;
  }
}

}  // namespace
}  // namespace hw::menus
