/*
 * Runs the play scene's HUD: every frame it copies life, crime rate and coins from the goat's body
 * and the store onto the sprites and the label, and checks whether life has run out. Death banks
 * the coins and schedules the game-end panel through a delayed call, while the buttons change the
 * time scale, switch panels or request a scene. The instance registers itself in GameRun at start
 * and withdraws when destroyed. A smoothed frame-time display also lives here and shares no state
 * with the HUD.
 */
#include "menus/fps_display.h"
#include "menus/in_game_ui_script.h"

#include "menus/advert_calls.h"
#include "common/coin_bank.h"
#include "menus/object_lists.h"
#include "common/saved_keys.h"
#include "platform/animation/animation_controller.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/immediate_draw.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace hw::menus {

// GameRun holds the HUD by a more general type. The downcast relies on the registered object being
// an InGameUIScript, which is what start puts there; with nothing registered the result is null.
InGameUIScript* InGameUIScript::ingameuis(scene::SceneRuntime& runtime) {
  return static_cast<InGameUIScript*>(common::GameRun::of(runtime).ingameuis.get());
}

// The operation names are used as text elsewhere: frameStep schedules "eshalu" by name, so a
// rename has to change both places.
void InGameUIScript::describe(scene::ClassBuilder<InGameUIScript>& c) {
  c.field("adss", &InGameUIScript::adss)
      .field("playerbe", &InGameUIScript::playerbe)
      .field("healthbar", &InGameUIScript::healthbar)
      .field("crimeStar", &InGameUIScript::crimeStar)
      .field("paused", &InGameUIScript::paused)
      .field("gameend", &InGameUIScript::gameend)
      .field("canva", &InGameUIScript::canva)
      .field("jet", &InGameUIScript::jet)
      .field("goat", &InGameUIScript::goat)
      .field("controls", &InGameUIScript::controls)
      .field("UIgoats", &InGameUIScript::UIgoats)
      .field("coinText", &InGameUIScript::coinText)
      .field("anim", &InGameUIScript::anim)
      .field("rebirth", &InGameUIScript::rebirth)
      .field("lifedead", &InGameUIScript::lifedead)
      .field("goatSound", &InGameUIScript::goatSound)
      .field("adviceTime", &InGameUIScript::adviceTime)
      .operation("eshalu", &InGameUIScript::eshalu)
      .operation("Stop", &InGameUIScript::Stop)
      .operation("Pause", &InGameUIScript::Pause)
      .operation("Resume", &InGameUIScript::Resume)
      .operation("Restart", &InGameUIScript::Restart)
      .operation("Home", &InGameUIScript::Home)
      .operation("Reset", &InGameUIScript::Reset);
}

void InGameUIScript::showCoins() {
  if (ui::UiLabel* label = coinText.get()) label->setText(std::to_string(store().getInt(common::kGameCoins)));
}

void InGameUIScript::start() {
  common::GameRun::of(runtime()).ingameuis = this;
  setActive(rebirth, true);
  setAllActive(controls, true);
  showOnly(UIgoats, store().getInt(common::kAvailable));
  setActive(paused, false);
  showCoins();
}

void InGameUIScript::onDestroyed() {
  // Withdraws only its own registration. If another HUD has started before this one is destroyed,
  // the pointer already belongs to that one and must stay.
  if (common::GameRun& run = common::GameRun::of(runtime()); run.ingameuis.get() == this) run.ingameuis = nullptr;
}

void InGameUIScript::pressClearPolice() {
  // The key does what a tap on the HUD's button does: nothing while the button is hidden or
  // a panel (the pause panel) lies over it.
  scene::SceneObject* hud = canva.get();
  if (!hud) return;
  const auto* ui = runtime().service<ui::UiService>();
  // The button is found by the operation it is bound to, not by its object's name. The search ends
  // at the first match, even if that button cannot be pressed now.
  for (ui::UiButton* b : hud->componentsInChildren<ui::UiButton>(false)) {
    for (const ui::UiCall& call : b->onClick)
      if (call.operation == kClearPoliceOperation) {
        // Without a UI service there is no coverage test, and pressable() alone decides.
        if (b->pressable() && !(ui && ui->coveredAt(runtime(), *b))) b->press();
        return;
      }
  }
}

void InGameUIScript::frameStep() {
  if (input().keyDown(kClearPoliceKey)) pressClearPolice();
  showOnly(UIgoats, store().getInt(common::kAvailable));
  const common::GoatBody* body = playerbe.get();
  // A life of 100 fills the bar, so 37 gives 0.37. The crime rate below is passed on unscaled,
  // because its stored value already serves as the fill amount.
  if (ui::UiSprite* bar = healthbar.get(); bar && body) bar->setFillAmount(body->life / 100.0f);
  if (ui::UiSprite* star = crimeStar.get()) star->setFillAmount(store().getFloat(common::kCrimeRate));
  showCoins();
  // lifedead lets the death run once. Life is still at or below zero on the following frames, and
  // without the flag they would spawn further advert triggers and schedule further game-end calls.
  if (body && body->life <= 0.0f && !lifedead) {
    lifedead = true;
    spawnAdvertTrigger(*this, adss.get());
    bankGameCoins();
    setActive(jet, false);
    // The delay counts scaled time, so pausing during the 1.1 s holds the panel back until the
    // time scale is restored.
    callLater("eshalu", kGameEndDelay);
    if (animation::AnimationController* a = anim.get()) a->play("death");
  }
}

// Passes on only what has been earned since the last banking. With 120 coins at the death, 120 are
// added and banked_ becomes 120; if Home follows with 150 coins, the amount is 30, and with 120
// still it is 0.
void InGameUIScript::bankGameCoins() {
  const int gameCoins = store().getInt(common::kGameCoins);
  // The subtraction is done in 64 bits, so it cannot overflow an int before addToBank receives it.
  store().setInt(common::kTotalCoins,
                 common::addToBank(store().getInt(common::kTotalCoins), static_cast<std::int64_t>(gameCoins) - banked_));
  banked_ = gameCoins;
}

void InGameUIScript::setTimeScale(float scale) { runtime().clock().timeScale = scale; }

void InGameUIScript::eshalu() {
  setActive(canva, false);
  setActive(gameend, true);
}

// Freezes scaled time without opening the pause panel; Resume sets it running again.
void InGameUIScript::Stop() { setTimeScale(0.0f); }

void InGameUIScript::Pause() {
  setTimeScale(0.0f);
  setActive(paused, true);
}

void InGameUIScript::Resume() {
  setTimeScale(1.0f);
  setActive(paused, false);
}

void InGameUIScript::Restart() {
  // The clock belongs to the runtime, not to this HUD. The scale is put back to 1 before leaving
  // because a 0 left by Pause could otherwise hold up scaled delays in the next scene.
  setTimeScale(1.0f);
  bankGameCoins();
  runtime().requestLoad("Gameplay");
}

void InGameUIScript::Home() {
  setTimeScale(1.0f);
  bankGameCoins();
  runtime().requestLoad("MainMenu");
}

// The platform cannot take a component off its object; a controller switched off and
// forgotten is what "removed" amounts to here.
void InGameUIScript::Reset() {
  setActive(gameend, false);
  if (const common::GoatBody* body = playerbe.get()) {
    if (auto* animator = body->object().componentInChildren<animation::AnimationController>(true))
      animator->setEnabled(true);
  }
  // Once anim is null, frameStep finds no controller and skips the "death" animation.
  if (animation::AnimationController* a = anim.get()) a->setEnabled(false);
  anim = nullptr;
}

void FPSDisplay::describe(scene::ClassBuilder<FPSDisplay>& c) { c.field("deltaTime", &FPSDisplay::deltaTime); }

// The field is a running average and hides the inherited method of the same name, hence the
// qualified call. Each frame closes a tenth of the gap: from 0.020 s, a frame of 0.030 s gives
// 0.021 s.
void FPSDisplay::frameStep() { deltaTime += (Behaviour::deltaTime() - deltaTime) * 0.1f; }

void FPSDisplay::immediateDraw(scene::ImmediateDraw& canvas) {
  const int size = fontSizeFor(canvas.screenHeight());
  const scene::ScreenRect rect{0.0f, 0.0f, static_cast<float>(canvas.screenWidth()), static_cast<float>(size)};
  // An average of 0.02 s prints as "20.0 ms (50 fps)".
  const std::string text = fmt::format("{:.1f} ms ({:.0f} fps)", deltaTime * 1000.0f, 1.0f / deltaTime);
  canvas.label(rect, text, size, math::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

}  // namespace hw::menus
