// Escape and focus loss press the scene's pause and resume buttons, from the input layer: the
// keyboard, an input script and a recording do the same.
#include "app/escape_keys.h"

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"
#include "support/pause_hud_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::app {
namespace {

class PauseKeys : public testing::PauseHudFixture {};

struct EscapeCase {
  const char* name;
  bool panelShown, pauseInteractable;
  EscapeResult result;
  int pauses, resumes;
};

class EscapeKey : public PauseKeys, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeKey, PressesResumeOnThePanelElsePause) {
  const EscapeCase& c = GetParam();
  load(c.panelShown, c.pauseInteractable);
  EXPECT_EQ(pressEscape(rt(), ui()), c.result);
  EXPECT_EQ(pauses_, c.pauses);
  EXPECT_EQ(resumes_, c.resumes);
}

INSTANTIATE_TEST_SUITE_P(States, EscapeKey,
                         ::testing::Values(EscapeCase{"playing", false, true, EscapeResult::Paused, 1, 0},
                                           EscapeCase{"paused", true, true, EscapeResult::Resumed, 0, 1},
                                           EscapeCase{"pause_locked", false, false, EscapeResult::NotHandled, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PauseKeys, MenuWithoutPauseButtonLeavesEscapeAlone) {
  ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": [{"name": "Menu", "components": [{"type": "UiPanel"}]}]})",
                                     "menu.json", "MainMenu"));
  EXPECT_EQ(pressEscape(rt(), ui()), EscapeResult::NotHandled);
  EXPECT_FALSE(pauseOnFocusLoss(rt(), ui()));
}

TEST_F(PauseKeys, FocusLossPausesOnlyAGameThatRuns) {
  load(false);
  EXPECT_TRUE(pauseOnFocusLoss(rt(), ui()));
  EXPECT_EQ(pauses_, 1);
  rt().findByName("HUD")->setActive(false);  // the game-end panel has replaced the HUD
  EXPECT_FALSE(pauseOnFocusLoss(rt(), ui()));
  EXPECT_EQ(pauses_, 1);
}

}  // namespace
}  // namespace hw::app
