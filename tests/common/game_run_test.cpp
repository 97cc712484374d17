// The class-wide slots live in each run: two runtimes side by side, as two runs of the game,
// publish their own rope, ground check, HUD, popup manager and shown goat, and one run's
// objects going away leaves the other's slots as they were.

#include "common/game_run.h"
#include "game/game_classes.h"
#include "menus/goat_selection.h"
#include "menus/in_game_ui_script.h"
#include "menus/popup_control.h"
#include "menus/popup_manager.h"
#include "menus/watch_video_script.h"
#include "platform/scene/scene_runtime.h"
#include "rope/groundcheckscript.h"
#include "rope/ropethrowscript.h"

#include <gtest/gtest.h>

#include <memory>

namespace hw {
namespace {

struct GameRunSide {
  scene::SceneRuntime rt;
  rope::ropethrowscript* rope = nullptr;
  rope::groundcheckscript* ground = nullptr;
  menus::InGameUIScript* hud = nullptr;
  menus::PopupManager* popups = nullptr;

  GameRunSide() {
    game::prepareRuntime(rt);
    rope = &rt.createObject("Rope").addComponent<rope::ropethrowscript>();
    ground = &rt.createObject("Bin").addComponent<rope::groundcheckscript>();
    hud = &rt.createObject("Hud").addComponent<menus::InGameUIScript>();
    popups = &rt.createObject("Popups").addComponent<menus::PopupManager>();
    rt.runFrame(0.02f);
  }
};

TEST(GameRun, TwoRuntimesKeepTheirClassWideSlotsApart) {
  auto a = std::make_unique<GameRunSide>();
  GameRunSide b;
  menus::GoatSelection::goatnum(a->rt) = 2;
  b.hud->lifedead = true;

  for (GameRunSide* run : {a.get(), &b}) {
    EXPECT_EQ(rope::ropethrowscript::ropethrow(run->rt), run->rope);
    EXPECT_EQ(rope::groundcheckscript::grounds(run->rt), run->ground);
    EXPECT_EQ(menus::InGameUIScript::ingameuis(run->rt), run->hud);
    EXPECT_EQ(menus::PopupManager::pm(run->rt), run->popups);
    EXPECT_TRUE(menus::PopupControl::popupstart(run->rt)) << "each run marks its own first start";
  }
  EXPECT_EQ(menus::GoatSelection::goatnum(b.rt), 0);
  EXPECT_FALSE(common::GameRun::of(a->rt).ingameuis->lifedead) << "the other run's HUD died";

  a->rt.destroy(&a->rope->object());
  a->rt.runFrame(0.02f);
  EXPECT_EQ(rope::ropethrowscript::ropethrow(a->rt), nullptr);
  EXPECT_EQ(rope::ropethrowscript::ropethrow(b.rt), b.rope);

  a.reset();  // a whole run ends; the other's handles stay good
  EXPECT_EQ(common::GameRun::of(b.rt).ropethrow.get(), b.rope);
  EXPECT_EQ(menus::InGameUIScript::ingameuis(b.rt), b.hud);
}

TEST(GameRun, ANewRunStartsWithEverySlotEmpty) {
  scene::SceneRuntime rt;
  game::prepareRuntime(rt);
  const common::GameRun& run = common::GameRun::of(rt);
  EXPECT_FALSE(run.ropethrow);
  EXPECT_FALSE(run.grounds);
  EXPECT_FALSE(run.ingameuis);
  EXPECT_FALSE(run.pm);
  EXPECT_FALSE(run.blast);
  EXPECT_FALSE(run.popupstart);
  EXPECT_EQ(run.goatnum, 0);
}

}  // namespace
}  // namespace hw
