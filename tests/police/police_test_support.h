#pragma once
// What the police tests build beside the goat's bare body: a pedestrian controller that stands
// still, which the shooter and the attackers look for on an officer, and sized boxes.

#include "city/ai_character_control.h"
#include "platform/physics/box_shape.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "player/ragdoll_helper.h"
#include "support/goat.h"
#include "support/scene_fixture.h"

#include <string_view>

namespace hw::police {

inline constexpr float kDelta = 0.02f;  // seconds per frame: one physics step per frame
inline constexpr int kSecond = 50;      // frames per second of game time at kDelta

// The city's pedestrian controller standing still: the police only look for it and switch it.
class StandingWalker : public city::AICharacterControl {
 public:
  static constexpr std::string_view kTypeName = "StandingWalker";
  void start() override {}
  void frameStep() override {}
};

class PoliceFixture : public testing::SceneFixture {
 protected:
  PoliceFixture() {
    if (!rt().classes().find(StandingWalker::kTypeName)) rt().classes().add<StandingWalker>();
  }

  /// The goat's bare body at `p` (GoatRig::bareBody), already started.
  scene::SceneObject& goatAt(const math::Vec3& p) {
    const testing::Goat g = testing::buildGoat(rt(), testing::GoatRig::bareBody(p));
    goatBody = g.body;
    return *g.goat;
  }

  static physics::BoxShape& sizedBox(scene::SceneObject& o, const math::Vec3& size) {
    auto& shape = o.addComponent<physics::BoxShape>();
    shape.size = size;
    shape.refresh();
    return shape;
  }

  player::PlayerBehaviour* goatBody = nullptr;
};

}  // namespace hw::police
