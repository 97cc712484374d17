// The small behaviours of the scene flow: the loading screen, the way back to the first scene,
// and two button holders that do nothing.

#include "menus/googlesignin.h"
#include "menus/loadingscene.h"
#include "menus/newscripted.h"
#include "menus/return_home.h"

#include "menus/advert_calls.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"

namespace hw::menus {

void loadingscene::describe(scene::ClassBuilder<loadingscene>& c) {
  c.field("adsi", &loadingscene::adsi).operation("load", &loadingscene::load);
}

void loadingscene::start() {
  spawnAdvertTrigger(*this, adsi.get());
  callLater("load", kLoadDelay);
}

void loadingscene::load() { runtime().requestLoad("Gameplay"); }

void ReturnHome::describe(scene::ClassBuilder<ReturnHome>& c) { c.operation("LoadScence", &ReturnHome::LoadScence); }

void ReturnHome::LoadScence() { runtime().requestLoad(0); }

void googlesignin::describe(scene::ClassBuilder<googlesignin>& c) {
  c.operation("googlesigninbutton", &googlesignin::googlesigninbutton);
}

}  // namespace hw::menus
