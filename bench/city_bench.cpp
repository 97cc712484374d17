// The play scene's frame, headless, with a busy city: 300 (or 2,000) people wandering and 60 cars and
// bikes driving (40 cars, 20 bikes) around the goat.

#include "busy_city.h"
#include "city/ai_character_control.h"
#include "city/traffic_spawner.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace hw;

void BM_GameplayFrameBusyCity(benchmark::State& state) {
  const size_t people = static_cast<size_t>(state.range(0));
  bench::PlayScene play("hw_city_bench");
  if (!play.loaded()) {
    state.SkipWithError("the play scene did not load");
    return;
  }
  scene::SceneRuntime& rt = play.runtime();

  bench::fillCity(rt, people);
  for (int i = 0; i < 120; ++i) rt.runFrame(1.0f / 60.0f);  // the traffic spawned and settled, people walking
  state.counters["people_at_start"] = static_cast<double>(rt.findComponents<city::AICharacterControl>().size());

  bench::measureFrames(state, rt, [] {});
  state.counters["people_at_end"] = static_cast<double>(rt.findComponents<city::AICharacterControl>().size());
  if (const auto* nav = rt.service<nav::NavMeshService>()) {
    state.counters["near"] = static_cast<double>(nav->nearAgents());
    state.counters["middle"] = static_cast<double>(nav->farAgents());
    state.counters["walkers"] = static_cast<double>(nav->walkerAgents());
  }
  size_t rare = 0;
  for (const physics::PhysicsBody* b : rt.findComponents<physics::PhysicsBody>()) rare += b->rarePush() ? 1 : 0;
  state.counters["rare_bodies"] = static_cast<double>(rare);
  const auto* spawner = rt.findComponent<city::TrafficSpawner>();
  state.counters["vehicles"] = spawner ? static_cast<double>(spawner->vehicles().size()) : 0.0;
}
// 300 people is a busy street; 2,000 leans on the crowd's updating far walkers less often.
BENCHMARK(BM_GameplayFrameBusyCity)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
