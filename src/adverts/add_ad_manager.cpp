/*
 * Finds or spawns the advert manager and triggers the open-screen advert. Flags in AdvertRun
 * outlive this object, so a trigger in a later scene knows whether the first tap has happened:
 * until then frameStep waits for it, afterwards start() makes the request.
 */
#include "adverts/add_ad_manager.h"

#include "adverts/ad_manager.h"
#include "adverts/advert_run.h"
#include "adverts/assets_manager.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"

namespace hw::adverts {

void AddADManager::describe(scene::ClassBuilder<AddADManager>& c) {
  c.field("aDManager", &AddADManager::aDManager).operation("NoAwait", &AddADManager::NoAwait);
}

ADManager* AddADManager::manager() const { return aDManager ? aDManager->component<ADManager>() : nullptr; }

void AddADManager::onCreated() {
  if (scene::SceneObject* found = runtime().findByName(ADManager::kResourceName)) {
    // An existing manager is reused and no new grace period is started.
    aDManager = found;
    return;
  }
  scene::SceneObject* asset = AssetsManager::Instance(runtime()).GetAsset(std::string(ADManager::kResourceName));
  if (!asset) return;
  scene::SceneObject* copy = spawn(asset, math::Vec3(0.0f), math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) return;
  aDManager = copy;
  copy->setName(asset->name());
  runtime().keepAcrossLoads(copy);
  // Calls by the name registered in describe, so the two strings must stay equal.
  callLater("NoAwait", kGraceSeconds);
}

void AddADManager::NoAwait() { runtime().emplaceService<AdvertRun>().Await = true; }

void AddADManager::start() {
  ADManager* m = manager();
  if (runtime().emplaceService<AdvertRun>().theFirstTime && m && m->TimeShowAD) m->OpenScreenVido();
}

void AddADManager::frameStep() {
  ADManager* m = manager();
  auto& run = runtime().emplaceService<AdvertRun>();
  if (m && m->TimeShowAD && run.Await && input().keyDown(input::kMouse0) && !run.theFirstTime) {
    m->OpenScreenVido();
    // Set after the request, so further taps do not repeat it and later starts take over.
    run.theFirstTime = true;
  }
}

}  // namespace hw::adverts
