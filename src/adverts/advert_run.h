#pragma once
// What the advert classes keep class-wide, kept per run: one runtime is one run of the
// application, and two runtimes in one process (tests) must not share an advert manager.
// Reached as runtime.emplaceService<AdvertRun>() (created on first use).

#include "platform/scene/object_ref.h"
#include "platform/scene/service.h"

namespace hw::adverts {

class ADManager;

class AdvertRun : public scene::Service {
 public:
  scene::ComponentRef<ADManager> instance;  // ADManager.instance
  bool HasAddedIcon = false;                // ADManager.HasAddedIcon, not read
  bool theFirstTime = false;                // AddADManager: the first-tap advert was requested
  bool Await = false;                       // AddADManager: the grace period after spawning is over
};

}  // namespace hw::adverts
