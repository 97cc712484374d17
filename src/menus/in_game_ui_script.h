#pragma once
// The play scene's HUD: the goat's life bar, the crime star, the coins of the game; pause and
// resume through the time scale; the goat's death, the game-end panel 1.1 s later, and the two
// endings. The death and both endings bank the game's coins.

#include "common/game_run.h"
#include "common/goat_rig.h"
#include "platform/input/key_codes.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

#include <vector>

namespace hw::ui {
class UiLabel;
class UiSprite;
}  // namespace hw::ui
namespace hw::animation {
class AnimationController;
}

namespace hw::menus {

class InGameUIScript : public common::HudState {
 public:
  static constexpr std::string_view kTypeName = "InGameUIScript";
  static void describe(scene::ClassBuilder<InGameUIScript>& c);
  static constexpr float kGameEndDelay = 1.1f;  // seconds of scaled time from the death to the panel
  /// The game key that presses the HUD's clear-police button (the button bound to
  /// `clrpolice`). The desktop puts it on T; it is not T itself, which the camera reads for
  /// its shoulder switch.
  static constexpr int kClearPoliceKey = input::kP;
  static constexpr std::string_view kClearPoliceOperation = "clrpolice";

  /// The HUD of the running play scene (GameRun::ingameuis); others read its `lifedead`.
  static InGameUIScript* ingameuis(scene::SceneRuntime& runtime);

  void start() override;
  void frameStep() override;
  void onDestroyed() override;

  void eshalu();
  void Stop();
  void Pause();
  void Resume();
  void Restart();
  void Home();
  void Reset();

  scene::ObjectRef adss;  // advert-trigger template, spawned at the death
  scene::ComponentRef<common::GoatBody> playerbe;
  scene::ComponentRef<ui::UiSprite> healthbar;
  scene::ComponentRef<ui::UiSprite> crimeStar;
  scene::ObjectRef paused;
  scene::ObjectRef gameend;
  scene::ObjectRef canva;
  scene::ObjectRef jet;
  scene::ObjectRef goat;  // not used
  std::vector<scene::ObjectRef> controls;
  std::vector<scene::ObjectRef> UIgoats;
  scene::ComponentRef<ui::UiLabel> coinText;
  scene::ComponentRef<animation::AnimationController> anim;
  scene::ObjectRef rebirth;
  // lifedead: HudState.
  bool goatSound = false;    // not used
  float adviceTime = 0.0f;   // not used

 private:
  int banked_ = 0;  // coins of this game already in the bank
  /// Moves the game's coins not banked yet into the bank: the death and the ending that
  /// follows it would otherwise both add the same coins.
  void bankGameCoins();
  void setTimeScale(float scale);
  void pressClearPolice();
  void showCoins();
};

}  // namespace hw::menus
