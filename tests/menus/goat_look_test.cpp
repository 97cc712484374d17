// What the shipped menu scenes show of the goats and the wait: each goat of the shop in its own
// shaded fur, the chosen one's fur on the goat in play, and the loading bar that fills as the
// play scene comes due.
#include "common/game_run.h"
#include "common/goat_fur.h"
#include "common/saved_keys.h"
#include "menu_fixture.h"
#include "menus/loadingscene.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/log/log.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_service.h"
#include "platform/ui/ui_sprite.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::menus {
namespace {

using testing::MenuFixture;

class ShippedGoatLook : public MenuFixture {
 protected:
  void SetUp() override { log::setConsoleEnabled(false); }
  void TearDown() override { log::setConsoleEnabled(true); }
  math::Vec4 spriteColour(const std::string& path) { return behaviour<ui::UiSprite>(path).color; }
  void click(const std::string& path) {
    ASSERT_TRUE(rt().service<ui::UiService>()->click(rt(), path)) << path;
    frame();
  }
  /// The colours of the goat model's first shape on `part` in the play scene.
  math::Vec4 modelColour(const std::string& part) {
    scene::SceneObject* o = rt().findByName("Player/Animator/" + part);
    EXPECT_NE(o, nullptr) << part;
    const auto* shape = o ? o->component<graphics::ShapeRenderer>() : nullptr;
    return shape ? shape->materialColor() : math::Vec4(-1.0f);
  }
};

TEST_F(ShippedGoatLook, EachGoatOfTheMenuWearsItsOwnCoatWithADarkerBellyAndLegs) {
  ASSERT_TRUE(rt().loadSceneNow("MainMenu")) << rt().lastLoadError();
  for (int goat = 0; goat < common::kGoatCount; ++goat) {
    const common::GoatFur fur = common::goatFur(goat);
    // The goat of the menu's front page and the one of the selection screen.
    for (const std::string panel : {"Menu/MenuGoatDisplay/Goat", "Selection/GoatDisplay/SelGoat"}) {
      const std::string g = panel + std::to_string(goat);
      SCOPED_TRACE(g);
      for (const char* part : {"BodyBack", "BodyFront", "Head"}) EXPECT_EQ(spriteColour(g + "/" + part), fur.coat) << part;
      for (const char* part : {"Belly", "Leg0", "Leg3"}) EXPECT_EQ(spriteColour(g + "/" + part), fur.shade) << part;
      const math::Vec4 coat = fur.coat, shade = fur.shade;
      EXPECT_LT(shade.r + shade.g + shade.b, (coat.r + coat.g + coat.b) * 0.85f) << "the shade reads darker";
    }
    for (int other = goat + 1; other < common::kGoatCount; ++other)
      EXPECT_GT(glm::distance(fur.coat, common::goatFur(other).coat), 0.3f) << goat << " and " << other;
  }
}

// A player who owns Goldie picks her on the selection screen, goes back and plays: the goat in play wears her
// coat, its legs her shade, and what is not fur (the pink inner ear, the horns) as it was.
TEST_F(ShippedGoatLook, TheGoatChosenOnTheSelectionScreenWearsItsFurInPlay) {
  store().setInt(common::kAvailable2, 1);
  ASSERT_TRUE(rt().loadSceneNow("MainMenu")) << rt().lastLoadError();
  frame();
  click("Menu/Goats");
  click("Selection/Next");
  click("Selection/Next");
  frame();
  ASSERT_EQ(common::GameRun::of(rt()).goatnum, 2);
  click("Selection/Back");
  click("Menu/Play");
  frames(3);
  ASSERT_EQ(rt().sceneName(), "LoadingScene");
  // The loading screen shows the goat about to play, in her fur and by her name.
  EXPECT_EQ(spriteColour("Goat/BodyBack"), common::goatFur(2).coat);
  EXPECT_EQ(spriteColour("Goat/Belly"), common::goatFur(2).shade);
  EXPECT_EQ(behaviour<ui::UiLabel>("Goat/Name").text, "Goldie");
  frames(160, 0.02f);
  ASSERT_EQ(rt().sceneName(), "Gameplay");
  frame();
  const common::GoatFur goldie = common::goatFur(2);
  EXPECT_EQ(modelColour("Body"), goldie.coat);
  EXPECT_EQ(modelColour("Head"), goldie.coat);
  EXPECT_EQ(modelColour("LegFrontLeft"), goldie.shade);
  const math::Vec4 horn = modelColour("Head/HornLeft");
  EXPECT_NEAR(horn.r, 0.22f, 0.01f);
  EXPECT_NEAR(horn.b, 0.14f, 0.01f);
}

TEST_F(ShippedGoatLook, AGameWithoutAChoiceKeepsTheModelsOwnFur) {
  ASSERT_TRUE(rt().loadSceneNow("Gameplay")) << rt().lastLoadError();
  frame();
  EXPECT_EQ(modelColour("Body"), common::goatFur(0).coat);
  EXPECT_EQ(modelColour("LegFrontLeft"), common::goatFur(0).shade);
}

TEST_F(ShippedGoatLook, TheLoadingBarFillsWithTheWaitAndIsFullAsThePlaySceneLoads) {
  ASSERT_TRUE(rt().loadSceneNow("LoadingScene")) << rt().lastLoadError();
  const ui::UiSprite& bar = behaviour<ui::UiSprite>("Progress");
  ASSERT_EQ(behaviour<loadingscene>("Loader").bar.get(), &bar) << "the loader fills the scene's bar";
  frame(0.02f);
  float last = bar.fillAmount;
  EXPECT_LT(last, 0.02f);
  for (int i = 1; i < 149; ++i) {  // to 2.98 s
    frame(0.02f);
    EXPECT_GE(bar.fillAmount, last);
    if (i == 74) {
      EXPECT_NEAR(bar.fillAmount, 0.5f, 0.02f) << "half way at 1.5 s";
    }
    last = bar.fillAmount;
  }
  EXPECT_GT(last, 0.98f);
  EXPECT_EQ(rt().sceneName(), "LoadingScene");
  // The bar runs on the wait's own scaled clock: slowed time fills it slower, in step with the load.
  ASSERT_TRUE(rt().loadSceneNow("LoadingScene")) << rt().lastLoadError();
  rt().clock().timeScale = 0.5f;
  frames(100, 0.02f);
  EXPECT_NEAR(behaviour<ui::UiSprite>("Progress").fillAmount, 1.0f / 3.0f, 0.02f);
  rt().clock().timeScale = 1.0f;
}

}  // namespace
}  // namespace hw::menus
