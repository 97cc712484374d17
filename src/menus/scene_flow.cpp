// The small behaviours of the scene flow: the loading screen, the way back to the first scene,
// and two button holders that do nothing.

#include "menus/googlesignin.h"
#include "menus/loadingscene.h"
#include "menus/newscripted.h"
#include "menus/return_home.h"

#include "menus/advert_calls.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"
#include "common/game_run.h"
#include "common/goat_fur.h"

namespace hw::menus {

void loadingscene::describe(scene::ClassBuilder<loadingscene>& c) {
  c.field("adsi", &loadingscene::adsi)
      .field("bar", &loadingscene::bar)
      .field("goat", &loadingscene::goat)
      .operation("load", &loadingscene::load);
}

namespace {

/// Paints the drawn goat's parts in a goat's fur and names it.
void dressLoadingGoat(scene::SceneObject& drawn, int goat) {
  const common::GoatFur fur = common::goatFur(goat);
  for (scene::SceneObject* part : drawn.children()) {
    const std::string& n = part->name();
    if (auto* label = part->component<ui::UiLabel>(); label && n == "Name") label->setText(std::string(common::goatName(goat)));
    auto* sprite = part->component<ui::UiSprite>();
    if (!sprite) continue;
    if (n == "BodyBack" || n == "BodyFront" || n == "Head" || n == "Ear") sprite->color = fur.coat;
    else if (n == "Belly" || n.starts_with("Leg")) sprite->color = fur.shade;
    else if (n == "Tail") sprite->color = fur.tail();
  }
}

}  // namespace

void loadingscene::start() {
  spawnAdvertTrigger(*this, adsi.get());
  callLater("load", kLoadDelay);
  waited_ = 0.0f;
  if (ui::UiSprite* b = bar.get()) b->setFillAmount(0.0f);
  if (scene::SceneObject* g = goat.get()) dressLoadingGoat(*g, common::GameRun::of(runtime()).goatnum);
}

float loadingscene::progress() const { return math::clamp01(waited_ / kLoadDelay); }

// The bar follows the same scaled clock as the delayed load, so it is full as the load comes due.
void loadingscene::frameStep() {
  waited_ += deltaTime();
  if (ui::UiSprite* b = bar.get()) b->setFillAmount(progress());
}

void loadingscene::load() { runtime().requestLoad("Gameplay"); }

void ReturnHome::describe(scene::ClassBuilder<ReturnHome>& c) { c.operation("LoadScence", &ReturnHome::LoadScence); }

void ReturnHome::LoadScence() { runtime().requestLoad(0); }

void googlesignin::describe(scene::ClassBuilder<googlesignin>& c) {
  c.operation("googlesigninbutton", &googlesignin::googlesigninbutton);
}

}  // namespace hw::menus
