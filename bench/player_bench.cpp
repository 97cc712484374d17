// The goat rig's frame in the Gameplay city: the input controller, the body (movement, its
// probes, ground check, climb probe), the camera with its obstruction sweeps, the upper-body
// step, the ragdoll and hand placement hooks, while the goat walks along the street.

#include "platform/input/input_source.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/ik_control.h"
#include "player/player_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/transform_path_maker.h"
#include "game/game_classes.h"

#include <benchmark/benchmark.h>

namespace {

using namespace hw;

class Stick : public input::InputSource {
 public:
  void poll(long long, input::InputFrame& frame) override {
    frame.axes[static_cast<size_t>(input::Axis::Horizontal)] = 1.0f;
    frame.axes[static_cast<size_t>(input::Axis::MouseX)] = 0.2f;
  }
};

scene::SceneRuntime::Options contentOptions() {
  log::setConsoleEnabled(false);
  scene::SceneRuntime::Options o;
  o.contentDir = HW_SOURCE_CONTENT_DIR;
  return o;
}

// Loads Gameplay and walks the goat along the street with the stick for two seconds; false,
// with the benchmark skipped, when the scene does not load.
bool startWalking(benchmark::State& state, scene::SceneRuntime& rt, Stick& stick) {
  game::prepareRuntime(rt);
  if (!rt.loadSceneNow("Gameplay")) {
    state.SkipWithError("Gameplay did not load");
    return false;
  }
  rt.input().addSource(&stick);
  for (int i = 0; i < 120; ++i) rt.runFrame(1.0f / 60.0f);  // settled and walking
  return true;
}

struct Rig {
  player::Controller* controller;
  player::PlayerBehaviour* body;
  player::CameraBehaviour* camera;
  player::TransformPathMaker* path;
  player::RagdollHelper* ragdoll;
  player::IKControl* ik;
};

// The rig's hooks of one frame, in the runtime's class order, on a runtime stepped beforehand.
void BM_GoatRigFrame(benchmark::State& state) {
  scene::SceneRuntime rt(contentOptions());
  Stick stick;
  if (!startWalking(state, rt, stick)) return;
  scene::SceneObject* goat = rt.findByTag("Player");
  Rig r{goat->component<player::Controller>(), goat->component<player::PlayerBehaviour>(),
        goat->component<player::CameraBehaviour>(), goat->component<player::TransformPathMaker>(),
        goat->component<player::RagdollHelper>(), goat->findChild("Animator")->component<player::IKControl>()};
  for (auto _ : state) {
    r.controller->frameStep();
    r.body->frameStep();
    r.camera->frameStep();
    r.path->frameStep();
    r.body->afterFrameStep();
    r.ragdoll->afterFrameStep();
    r.ik->afterFrameStep();
    benchmark::DoNotOptimize(goat->position());
  }
  rt.input().removeSource(&stick);
}
BENCHMARK(BM_GoatRigFrame)->Unit(benchmark::kMicrosecond);

// The whole Gameplay frame around it (city, people, rope, physics), for scale.
void BM_GameplayFrameWithTheGoatWalking(benchmark::State& state) {
  scene::SceneRuntime rt(contentOptions());
  Stick stick;
  if (!startWalking(state, rt, stick)) return;
  for (auto _ : state) rt.runFrame(1.0f / 60.0f);
  rt.input().removeSource(&stick);
}
BENCHMARK(BM_GameplayFrameWithTheGoatWalking)->Unit(benchmark::kMicrosecond);

}  // namespace
