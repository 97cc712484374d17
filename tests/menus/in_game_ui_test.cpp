// The HUD: life bar, crime star and coins each frame; the death handled once with the game-end
// panel 1.1 s later; pause through the time scale; the coins of a game banked exactly once at
// the death and at each ending.
#include "menus/fps_display.h"
#include "menus/in_game_ui_script.h"
#include "common/saved_keys.h"
#include "menus_test_scenes.h"
#include "menu_fixture.h"
#include "platform/animation/animation_controller.h"
#include "platform/scene/sequence.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"
#include "platform/input/input_script.h"
#include "platform/input/key_codes.h"
#include "platform/input/scripted_source.h"
#include "platform/ui/ui_button.h"
#include "player/controller.h"
#include "player/player_behaviour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace hw::menus {
namespace {

using testing::MenuFixture;

// Runs the in-game HUD on a small scene with a goat, writing life, crime and coins from outside
// and reading back the bars, panels and bank. Scene time moves only through frame() and frames(),
// so delays are checked by counting frames, and a pause by running frames that add no game time.
// Coins pass from the game's own count into the saved bank at the death or at an ending, and
// several tests go through both to show that nothing is paid twice. The last tests cover the frame
// time label and the key that presses a HUD button.
class Hud : public MenuFixture {
 protected:
  void SetUp() override { load(kHudScene, "Gameplay"); }
  InGameUIScript& hud() { return behaviour<InGameUIScript>("Hud"); }
  player::PlayerBehaviour& goat() { return behaviour<player::PlayerBehaviour>("Goat"); }
  float fill(const char* path) { return behaviour<ui::UiSprite>(path).fillAmount; }
  // Looks only at the scene's root objects; an advert parented to something else would not be
  // counted.
  int spawnedAdverts() {
    int n = 0;
    for (scene::SceneObject* r : rt().roots()) n += r->name() == "DeathAdvert" ? 1 : 0;
    return n;
  }
};

TEST_F(Hud, StartShowsControlsAndRebirthHidesThePausePanel) {
  store().setInt(common::kGameCoins, 35);
  frame();
  EXPECT_EQ(InGameUIScript::ingameuis(rt()), &hud());
  EXPECT_TRUE(shown("Canvas/Stick"));
  EXPECT_TRUE(shown("Canvas/RopeButton"));
  EXPECT_TRUE(shown("Rebirth"));
  EXPECT_FALSE(shown("PausePanel"));
  EXPECT_TRUE(shown("Canvas/Icon0"));
  EXPECT_FALSE(shown("Canvas/Icon1"));
  EXPECT_EQ(behaviour<ui::UiLabel>("Canvas/Coins").text, "35");
}

struct RefreshCase {
  float life, crime;
  float healthFill, starFill;
};

class HudRefresh : public Hud, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(HudRefresh, BarAndStarFollowLifeAndCrime) {
  const RefreshCase& c = GetParam();
  // The scene starts up on this frame, so the values written next must be picked up by an ordinary
  // refresh.
  frame();
  goat().life = c.life;
  store().setFloat(common::kCrimeRate, c.crime);
  store().setInt(common::kGameCoins, 70);
  frame();
  EXPECT_FLOAT_EQ(fill("Canvas/Health"), c.healthFill);
  EXPECT_FLOAT_EQ(fill("Canvas/Crime"), c.starFill);
  EXPECT_EQ(behaviour<ui::UiLabel>("Canvas/Coins").text, "70");
}

// Life is out of 100, so 37 fills 0.37 of the bar. Both fills stay between 0 and 1: a life of -20
// shows 0 and a crime rate of 1.35 shows a full star.
INSTANTIATE_TEST_SUITE_P(Values, HudRefresh,
                         ::testing::Values(RefreshCase{100, 0, 1, 0}, RefreshCase{37, 0.25f, 0.37f, 0.25f},
                                           RefreshCase{1, 1.0f, 0.01f, 1}, RefreshCase{60, 1.35f, 0.6f, 1},
                                           RefreshCase{-20, 0.05f, 0, 0.05f}));

TEST_F(Hud, DeathIsHandledOnceAndTheGameEndPanelComesAfterOnePointOneSeconds) {
  store().setInt(common::kTotalCoins, 1000);
  frame();
  store().setInt(common::kGameCoins, 45);
  goat().life = -7;  // below 0 in one step
  frame();
  EXPECT_TRUE(hud().lifedead);
  EXPECT_EQ(store().getInt(common::kTotalCoins), 1045);
  EXPECT_FALSE(shown("Jet"));
  EXPECT_EQ(spawnedAdverts(), 1);
  EXPECT_TRUE(behaviour<animation::AnimationController>("DeathAnim").isInState("death"));
  // 0.02 s frames: the panel is due 1.1 s after the death's frame.
  frames(54);
  // 54 frames are 1.08 s, just short of the delay, and two more make 1.12 s. The frame at 1.1 s
  // itself is left unchecked, so rounding in the summed time cannot upset the test.
  EXPECT_TRUE(shown("Canvas"));
  EXPECT_FALSE(shown("GameEnd"));
  frames(2);
  EXPECT_FALSE(shown("Canvas"));
  EXPECT_TRUE(shown("GameEnd"));
  // Life stays below 0 for these two further seconds, so a death handled on each frame would bank
  // the coins and spawn the advert again.
  frames(100);
  EXPECT_EQ(store().getInt(common::kTotalCoins), 1045);
  EXPECT_EQ(spawnedAdverts(), 1);
}

// bankAfter is expected both after the death and after the ending that follows it.
struct BankCase {
  const char* name;
  std::int32_t bank;
  std::int32_t gameCoins;
  std::int32_t bankAfter;
};

class HudBank : public Hud, public ::testing::WithParamInterface<BankCase> {};

TEST_P(HudBank, TheDeathBanksTheGamesCoinsWithoutWrappingRound) {
  const BankCase& c = GetParam();
  store().setInt(common::kTotalCoins, c.bank);
  frame();
  store().setInt(common::kGameCoins, c.gameCoins);
  goat().life = 0;
  frame();
  EXPECT_EQ(store().getInt(common::kTotalCoins), c.bankAfter);
  ASSERT_TRUE(call("Hud", "Home"));  // the ending after the death adds nothing more
  EXPECT_EQ(store().getInt(common::kTotalCoins), c.bankAfter);
}

constexpr std::int32_t kMaxBank = std::numeric_limits<std::int32_t>::max();

// The sum stops at the largest 32-bit value: a bank 5 below it plus 8 coins would land 3 past the
// end and stays at the maximum, while 8 below plus 8 reaches it exactly. Plain signed addition
// would overflow in three of these cases.
INSTANTIATE_TEST_SUITE_P(
    Edges, HudBank,
    ::testing::Values(BankCase{"plain", 1000, 45, 1045}, BankCase{"full_bank", kMaxBank, 8, kMaxBank},
                      BankCase{"just_past_full", kMaxBank - 5, 8, kMaxBank},
                      BankCase{"exactly_full", kMaxBank - 8, 8, kMaxBank},
                      BankCase{"both_huge", kMaxBank, kMaxBank, kMaxBank}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndingCase {
  const char* name;
  const char* operation;
  bool dieFirst;
  const char* sceneAfter;
  int bankAfter;  // from 500 in the bank and 40 coins in the game; the death banks them already
};

class HudEndings : public Hud, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(HudEndings, CoinsAreBankedOnceAtEachMoment) {
  const EndingCase& c = GetParam();
  store().setInt(common::kTotalCoins, 500);
  frame();
  store().setInt(common::kGameCoins, 40);
  if (c.dieFirst) {
    goat().life = 0;
    // 80 frames are 1.6 s, so the delayed game-end panel is already up when the ending is chosen.
    frames(80);
  }
  // Each ending is taken from a paused game, so the operation itself has to set the time scale
  // back to 1; no frame runs in between.
  hud().Pause();
  EXPECT_EQ(rt().clock().timeScale, 0.0f);
  EXPECT_TRUE(shown("PausePanel"));
  ASSERT_TRUE(call("Hud", c.operation));
  EXPECT_EQ(rt().clock().timeScale, 1.0f);
  EXPECT_EQ(store().getInt(common::kTotalCoins), c.bankAfter);
}

// All four cases end at 500 + 40 = 540, with the 40 paid by the death in two of them and by the
// ending in the others.
INSTANTIATE_TEST_SUITE_P(
    Endings, HudEndings,
    ::testing::Values(EndingCase{"home", "Home", false, "MainMenu", 540},
                      EndingCase{"restart", "Restart", false, "Gameplay", 540},
                      EndingCase{"home_after_death", "Home", true, "MainMenu", 540},
                      EndingCase{"restart_after_death", "Restart", true, "Gameplay", 540}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hud, CoinsEarnedAfterAnEarlierBankingAreBankedAtTheEnding) {
  store().setInt(common::kTotalCoins, 100);
  frame();
  store().setInt(common::kGameCoins, 30);
  goat().life = 0;
  frame();
  EXPECT_EQ(store().getInt(common::kTotalCoins), 130);
  store().setInt(common::kGameCoins, 45);  // a catch still paying out after the death
  // Only what has not been banked yet is added: 45 - 30 = 15, and 130 + 15 = 145. Home()
  // afterwards finds nothing new to pay.
  hud().Restart();
  EXPECT_EQ(store().getInt(common::kTotalCoins), 145);
  EXPECT_EQ(store().getInt(common::kGameCoins), 45) << "banking leaves the game's own count alone";
  hud().Home();
  EXPECT_EQ(store().getInt(common::kTotalCoins), 145);
}

TEST_F(Hud, HomeLoadsTheMainMenuAfterTheFrame) {
  frame();
  hud().Pause();
  hud().Home();
  // The scene change is looked for after this frame, not straight after Home().
  frame();
  EXPECT_EQ(rt().sceneName(), "MainMenu");
  EXPECT_EQ(rt().clock().timeScale, 1.0f);
}

TEST_F(Hud, PauseHoldsDelayedCallsAndSequencesUntilResume) {
  frame();
  int resumed = 0;
  // The counter is passed as a parameter instead of being captured. The lambda is a temporary that
  // is gone after this statement, and a coroutine resumed later would read its captures from a
  // dead object; the reference leads to a local that outlives all the frames below.
  hud().startSequence([](int& count) -> scene::Sequence {
    co_await scene::seconds(0.5f);
    ++count;
  }(resumed));
  goat().life = 0;
  frame();  // the death schedules the game-end panel
  hud().Pause();
  frames(200);  // 4 s of real frames, no game time
  EXPECT_FALSE(shown("GameEnd"));
  EXPECT_EQ(resumed, 0);
  hud().Resume();
  EXPECT_FALSE(shown("PausePanel"));
  // 30 frames give 0.6 s of game time, past the sequence's 0.5 s but short of the panel's 1.1 s.
  // The next 30 bring it to 1.2 s.
  frames(30);
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(shown("GameEnd"));
  frames(30);
  EXPECT_TRUE(shown("GameEnd"));
}

TEST_F(Hud, StopFreezesWithoutThePanel) {
  frame();
  hud().Stop();
  EXPECT_EQ(rt().clock().timeScale, 0.0f);
  EXPECT_FALSE(shown("PausePanel"));
}

TEST_F(Hud, ResetHidesTheGameEndPanelAndDropsTheDeathController) {
  frame();
  goat().life = 0;
  // 1.2 s, enough for the game-end panel to have come up.
  frames(60);
  ASSERT_TRUE(shown("GameEnd"));
  hud().Reset();
  EXPECT_FALSE(shown("GameEnd"));
  EXPECT_FALSE(behaviour<animation::AnimationController>("DeathAnim").enabled());
  EXPECT_FALSE(hud().anim);
  // The goat's life is still 0, and the death stays marked as handled after the reset.
  EXPECT_TRUE(hud().lifedead);
}

struct FontCase {
  int height, size;
};

class FrameTimeLabel : public ::testing::TestWithParam<FontCase> {};

TEST_P(FrameTimeLabel, FontSizeIsAWholeFraction) {
  EXPECT_EQ(FPSDisplay::fontSizeFor(GetParam().height), GetParam().size);
}

// The sizes are 4 percent of the height with the fraction cut off: 1080 gives 43.2 and so 43, and
// 24 gives 0.96 and so 0.
INSTANTIATE_TEST_SUITE_P(Heights, FrameTimeLabel,
                         ::testing::Values(FontCase{720, 28}, FontCase{1080, 43}, FontCase{481, 19},
                                           FontCase{2160, 86}, FontCase{24, 0}));

TEST_F(Hud, FrameTimeLabelShowsTheSmoothedFrameAndFallsWhilePaused) {
  // Enough equal frames for the smoothed value to settle at 0.02 s, which reads as 20.0 ms and 1 /
  // 0.02 = 50 fps.
  frames(200, 0.02f);
  const auto& labels = rt().recordedDraw().labels;
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "20.0 ms (50 fps)");
  EXPECT_EQ(labels[0].fontSize, 28);
  EXPECT_FLOAT_EQ(labels[0].rect.width, 1280.0f);
  const float before = behaviour<FPSDisplay>("Hud").deltaTime;
  hud().Pause();
  frames(10);
  const float after = behaviour<FPSDisplay>("Hud").deltaTime;
  // A paused frame adds a delta of 0, so the smoothed value keeps nine tenths of itself each time.
  EXPECT_NEAR(after, before * 0.3486784f, 1e-5f);  // 0.9^10
}

// The HUD scene with a clear-police button on the canvas and a pause panel that covers it.
std::string hudWithClearPolice() {
  std::string scene = kHudScene;
  const std::string stick = R"({"name": "Stick", "active": false})";
  // The searched text must match kHudScene to the letter: when find() comes back empty-handed,
  // replace() throws out_of_range. The button goes in just before Stick, which makes it a child of
  // Canvas too.
  scene.replace(scene.find(stick), stick.size(),
                R"({"name": "ClearPolice", "components": [{"type": "UiButton", "rect": {"anchor": [0, 0], "pivot": [0, 0], "offset": [20, 184], "size": [120, 44]},
                     "onClick": [{"object": "Goat", "operation": "clrpolice"}]}]}, )" + stick);
  // The 6000 by 6000 panel reaches over the button, so a tap at the button's place would land on
  // the panel during a pause.
  const std::string pause = R"({"name": "PausePanel"})";
  scene.replace(scene.find(pause), pause.size(),
                R"({"name": "PausePanel", "components": [{"type": "UiPanel", "rect": {"size": [6000, 6000]}, "color": [0, 0, 0, 0.6]}]})");
  return scene;
}

// Each line of script holds a frame number, an action and a key; presses is how often the button's
// handler must have run by the end.
struct ClearPoliceKeyCase {
  const char* name;
  const char* script;  // from the first frame
  bool paused;
  bool hudHidden;
  int presses;
};

class HudClearPoliceKey : public MenuFixture, public ::testing::WithParamInterface<ClearPoliceKeyCase> {
 protected:
  // The input system was handed a raw pointer to the source, so it must be taken out before the
  // unique_ptr frees it. The pointer is still null if the test stopped before creating it.
  ~HudClearPoliceKey() override {
    if (script) rt().input().removeSource(script.get());
  }
  std::unique_ptr<input::ScriptedSource> script;
};

TEST_P(HudClearPoliceKey, TheKeyPressesTheHudsButtonWhenATapCould) {
  const ClearPoliceKeyCase& c = GetParam();
  load(hudWithClearPolice(), "Gameplay");
  frame();
  int presses = 0;
  // Counts presses on the button itself, so the key has to go through the button to be seen here.
  behaviour<ui::UiButton>("Canvas/ClearPolice").addHandler([&] { ++presses; });
  if (c.paused) behaviour<InGameUIScript>("Hud").Pause();
  if (c.hudHidden) object("Canvas").setActive(false);
  auto parsed = input::InputScript::parse(c.script, "keys.input");
  ASSERT_TRUE(parsed) << parsed.error;
  // The current frame count is the script's starting point, so its frame 1 is counted from here
  // and not from the start of the scene. The 12 frames run below go past the latest scripted
  // event, at frame 8.
  script = std::make_unique<input::ScriptedSource>(std::move(*parsed.script), rt().clock().frameCount);
  rt().input().addSource(script.get());
  frames(12);
  EXPECT_EQ(presses, c.presses);
}

// Holding the key from frame 1 to 8 counts as one press, while taps at frames 1 and 4 count as
// two. The last two cases use a tap that works in the first one, so only the covering panel or the
// inactive canvas can be what stops it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HudClearPoliceKey,
    ::testing::Values(ClearPoliceKeyCase{"tap", "1 tap p\n", false, false, 1},
                      ClearPoliceKeyCase{"held_acts_once", "1 down p\n8 up p\n", false, false, 1},
                      ClearPoliceKeyCase{"two_taps", "1 tap p\n4 tap p\n", false, false, 2},
                      ClearPoliceKeyCase{"camera_key_t", "1 tap t\n", false, false, 0},
                      ClearPoliceKeyCase{"under_the_pause_panel", "1 tap p\n", true, false, 0},
                      ClearPoliceKeyCase{"hud_hidden", "1 tap p\n", false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameKeys, TheCameraAndTheHudReadKeysOfTheirOwn) {
  // The desktop puts both on keys of the player's choosing (T and V by default); what the
  // behaviours read must differ, or one press would do both.
  EXPECT_NE(player::Controller().SwitchAimSideKey, InGameUIScript::kClearPoliceKey);
  EXPECT_EQ(InGameUIScript::kClearPoliceKey, input::kP);
  // The desktop maps its shoulder key onto this one (render/player_options.cpp).
  EXPECT_EQ(player::Controller().SwitchAimSideKey, input::kT);
}

}  // namespace
}  // namespace hw::menus
