#pragma once
// The goat of the Gameplay scene, played through the input layer: keys held or pressed, stick
// and look axes set by the test, frames stepped at 1/60 s (the rate the goat's per-frame rules
// are tuned for).

#include "platform/animation/animation_controller.h"
#include "platform/physics/capsule_shape.h"
#include "player/transform_path_maker.h"
#include "support/goat.h"
#include "support/held_input.h"
#include "support/scene_fixture.h"

namespace hw::player::testing {

class GoatFixture : public hw::testing::SceneFixture {
 protected:
  static constexpr float kDelta = 1.0f / 60.0f;

  // A scene that does not load fails the test here rather than in the first step.
  void SetUp() override {
    ASSERT_NE(goat, nullptr) << "no goat named Player in Gameplay";
    ASSERT_NE(body, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(rb, nullptr);
  }

  void step(int n = 1) { frames(n, kDelta); }
  /// Holds `key` for one frame and lets go on the next.
  void tap(int key) {
    in.hold(key);
    step();
    in.release(key);
  }
  /// Frames until the goat stands on the ground in its on-foot state (at most `limit`).
  void settle(int limit = 120) {
    for (int i = 0; i < limit && !(body->grounded && body->inMoveState && std::abs(rb->velocity().y) < 0.05f); ++i)
      step();
  }
  float now() const { return static_cast<float>(runtime_.clock().time); }
  math::Vec3 flat(math::Vec3 v) const {
    v.y = 0.0f;
    return v;
  }

  const hw::testing::Goat rig = hw::testing::buildGoat(rt(), hw::testing::GoatRig::playScene());
  hw::testing::HeldInput in{rt().input()};
  // The parts by the short names the goat's tests use.
  scene::SceneObject* const goat = rig.goat;
  PlayerBehaviour* const body = rig.body;
  CameraBehaviour* const camera = rig.camera;
  Controller* const controller = rig.controller;
  physics::PhysicsBody* const rb = rig.rb;
};

}  // namespace hw::player::testing
