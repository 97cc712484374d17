#pragma once
// Builds the few objects the police tests need: the goat body, and a pedestrian controller that
// stands still, which the shooter and the attackers look for on an officer.

#include "city/ai_character_control.h"
#include "platform/physics/box_shape.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "support/scene_fixture.h"

#include <string_view>

namespace hw::police {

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

  scene::SceneObject& goatAt(const math::Vec3& p) {
    scene::SceneObject& g = rt().createObject("Player");
    g.setTag("Player");
    g.setPosition(p);
    goatBody = &g.addComponent<player::PlayerBehaviour>();
    // The body sets itself up (full life) in its start: run that now, with no time passing, so
    // a test's own settings are not undone by the first frame.
    rt().runFrame(0.0f);
    return g;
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
