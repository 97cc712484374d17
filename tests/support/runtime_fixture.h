#pragma once
// The base of the behaviour tests: a runtime on the source tree's content, made ready by the
// fixture that derives from this one, frames stepped at a fixed delta.

#include "platform/scene/scene_runtime.h"

#include <gtest/gtest.h>

namespace hw::testing {

class RuntimeFixture : public ::testing::Test {
 protected:
  /// Registers classes and installs services on a fresh runtime.
  using Prepare = void (*)(scene::SceneRuntime&);

  explicit RuntimeFixture(Prepare prepare) : runtime_(contentOptions()) { prepare(runtime_); }

  static scene::SceneRuntime::Options contentOptions() {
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
