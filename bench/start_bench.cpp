// A cold first start of the play scene: a fresh cache folder, the game made and the scene
// loaded, its navigation mesh read as baked at build time. Its raw peer is BM_NavBuildCityCold,
// the Recast build the bake spares (nav_bench.cpp).

#include "busy_city.h"
#include "platform/nav/nav_mesh_service.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using namespace hw;

void BM_GameplayFirstStartCold(benchmark::State& state) {
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("hw_start_bench_" + std::to_string(::getpid()));
  const char* old = std::getenv("XDG_CACHE_HOME");  // NOLINT(concurrency-mt-unsafe)
  const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  int baked = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(cache);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    const auto t0 = std::chrono::steady_clock::now();
    auto play = std::make_unique<bench::PlayScene>("hw_start_bench");
    const auto t1 = std::chrono::steady_clock::now();
    if (!play->loaded()) {
      state.SkipWithError("the play scene did not load");
      break;
    }
    const auto* nav = play->runtime().service<nav::NavMeshService>();
    baked = nav && nav->source() == nav::NavMeshService::Source::Baked ? 1 : 0;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    play.reset();
  }
  if (kept)
    ::setenv("XDG_CACHE_HOME", kept->c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  else
    ::unsetenv("XDG_CACHE_HOME");  // NOLINT(concurrency-mt-unsafe)
  std::filesystem::remove_all(cache);
  state.counters["baked_mesh"] = baked;
}
BENCHMARK(BM_GameplayFirstStartCold)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
