#pragma once
// A runtime with the engine's own classes and services (no game code), frames stepped at a
// fixed delta: the base of the platform's behaviour tests.

#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"

#include <gtest/gtest.h>

namespace hw::testing {

class PlatformFixture : public ::testing::Test {
 protected:
  PlatformFixture() : runtime_(makeOptions()) {
    platform::registerPlatformClasses(runtime_.classes());
    platform::installPlatformServices(runtime_);
  }

  static scene::SceneRuntime::Options makeOptions() {
    scene::SceneRuntime::Options o;
    o.contentDir = HW_SOURCE_CONTENT_DIR;
    return o;
  }

  scene::SceneRuntime& rt() { return runtime_; }
  void frames(int n, float delta = 0.02f) {
    for (int i = 0; i < n; ++i) runtime_.runFrame(delta);
  }
  void frame(float delta = 0.02f) { runtime_.runFrame(delta); }

  scene::SceneRuntime runtime_;
};

}  // namespace hw::testing
