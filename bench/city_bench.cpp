// The play scene's frame, headless, with a busy city: 300 (or 2,000) people wandering and 60 cars and
// bikes driving (40 cars, 20 bikes) around the goat.

#include "app/game.h"
#include "busy_city.h"
#include "city/ai_character_control.h"
#include "city/traffic_spawner.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace {

using namespace hw;

void BM_GameplayFrameBusyCity(benchmark::State& state) {
  log::setConsoleEnabled(false);
  const size_t people = static_cast<size_t>(state.range(0));
  const auto dir = std::filesystem::temp_directory_path() / ("hw_city_bench_" + std::to_string(::getpid()));
  app::GameOptions o;
  o.headless = true;
  o.scene = "Gameplay";
  o.dataDir = dir / "data";
  o.contentDir = HW_SOURCE_CONTENT_DIR;
  app::Game game(o);
  if (!game.init()) {
    state.SkipWithError("the play scene did not load");
    return;
  }
  scene::SceneRuntime& rt = game.runtime();

  bench::fillCity(rt, people);
  for (int i = 0; i < 120; ++i) rt.runFrame(1.0f / 60.0f);  // the traffic spawned and settled, people walking
  state.counters["people_at_start"] = static_cast<double>(rt.findComponents<city::AICharacterControl>().size());

  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    rt.runFrame(1.0f / 60.0f);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
  state.counters["people_at_end"] = static_cast<double>(rt.findComponents<city::AICharacterControl>().size());
  const auto* spawner = rt.findComponent<city::TrafficSpawner>();
  state.counters["vehicles"] = spawner ? static_cast<double>(spawner->vehicles().size()) : 0.0;
  game.shutdown();
  std::filesystem::remove_all(dir);
}
// 300 people is a busy street; 2,000 leans on the crowd's updating far walkers less often.
BENCHMARK(BM_GameplayFrameBusyCity)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
