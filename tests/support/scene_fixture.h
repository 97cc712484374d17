#pragma once
// A small world builder for the game's behaviour tests: a runtime with every component class
// of the engine and the game registered, frames stepped at a fixed delta.

#include "platform/scene/scene_runtime.h"
#include "game/game_classes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hw::testing {

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() : runtime_(makeOptions()) { game::prepareRuntime(runtime_); }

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
