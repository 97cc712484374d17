#pragma once
// What the game's classes keep class-wide, kept per run: one runtime is one run of the
// application (it lives across scene loads), and two runtimes in one process (tests) share
// none of it. The members carry the names the classes give their class-wide fields.

#include "common/goat_rig.h"
#include "platform/scene/object_ref.h"
#include "platform/scene/service.h"

#include <string_view>

namespace hw::scene {
class SceneRuntime;
}
namespace hw::rope {
class groundcheckscript;
}
namespace hw::menus {
class PopupManager;
}

namespace hw::common {

/// What others read of the HUD of the play scene.
class HudState : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "InGameUIScript";
  bool lifedead = false;  // the goat's life reached 0 and the game is ending
};

class GameRun : public scene::Service {
 public:
  /// The run of `runtime`, created on first use.
  static GameRun& of(scene::SceneRuntime& runtime);

  scene::ComponentRef<GoatRope> ropethrow;                // ropethrowscript.ropethrow: the rope of the play scene
  bool blast = false;                                     // ropethrowscript.blast: read and cleared, never set
  scene::ComponentRef<rope::groundcheckscript> grounds;   // groundcheckscript.grounds
  scene::ComponentRef<HudState> ingameuis;                // InGameUIScript.ingameuis
  scene::ComponentRef<menus::PopupManager> pm;            // PopupManager.pm: the last manager started
  bool popupstart = false;                                // PopupControl.popupstart: its first start this run
  int goatnum = 0;                                        // GoatSelection.goatnum: the goat shown
};

}  // namespace hw::common
