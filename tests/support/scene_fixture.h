#pragma once
// A runtime with every component class of the engine and the game registered: the base of the
// game's behaviour tests.

#include "game/game_classes.h"
#include "support/runtime_fixture.h"

namespace hw::testing {

class SceneFixture : public RuntimeFixture {
 protected:
  SceneFixture() : RuntimeFixture(&game::prepareRuntime) {}
};

}  // namespace hw::testing
