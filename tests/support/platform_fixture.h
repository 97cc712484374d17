#pragma once
// A runtime with the engine's own classes and services (no game code): the base of the
// platform's behaviour tests.

#include "platform/platform_services.h"
#include "support/runtime_fixture.h"

namespace hw::testing {

class PlatformFixture : public RuntimeFixture {
 protected:
  PlatformFixture() : RuntimeFixture(&preparePlatform) {}

 private:
  static void preparePlatform(scene::SceneRuntime& rt) {
    platform::registerPlatformClasses(rt.classes());
    platform::installPlatformServices(rt);
  }
};

}  // namespace hw::testing
