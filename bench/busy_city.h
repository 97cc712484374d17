#pragma once
// The busy play scene the frame benchmarks share: the Gameplay city with extra people wandering
// (copies of the scene's walkers spread over the city) and the traffic spawner asked for 40 cars
// and 20 bikes around the goat.

#include "app/game.h"
#include "city/ai_character_control.h"
#include "city/traffic_spawner.h"
#include "city/walk_area.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace hw::bench {

inline constexpr int kCars = 40;
inline constexpr int kBikes = 20;
inline constexpr float kPavementSearch = 20.0f;  // metres around a person's point of the circle

/// A headless game in the play scene with a settings folder of its own, removed afterwards.
class PlayScene {
 public:
  explicit PlayScene(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    log::setConsoleEnabled(false);
    app::GameOptions o;
    o.headless = true;
    o.scene = "Gameplay";
    o.dataDir = dir_ / "data";
    o.contentDir = HW_SOURCE_CONTENT_DIR;
    game_ = std::make_unique<app::Game>(o);
    loaded_ = game_->init();
  }
  ~PlayScene() {
    if (loaded_) game_->shutdown();
    game_.reset();
    std::filesystem::remove_all(dir_);
  }
  PlayScene(const PlayScene&) = delete;
  PlayScene& operator=(const PlayScene&) = delete;

  bool loaded() const { return loaded_; }
  scene::SceneRuntime& runtime() { return game_->runtime(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<app::Game> game_;
  bool loaded_ = false;
};

/// Runs one 1/60 s frame per benchmark iteration, `between` after each outside the timing, and
/// sets the "median_ms" counter.
template <typename Between>
void measureFrames(benchmark::State& state, scene::SceneRuntime& rt, Between between) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    rt.runFrame(1.0f / 60.0f);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    between();
    state.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
}

inline void fillCity(scene::SceneRuntime& rt, size_t people) {
  std::vector<city::AICharacterControl*> walkers = rt.findComponents<city::AICharacterControl>();
  const size_t scenePeople = walkers.size();
  const city::WalkArea* area = rt.findComponent<city::WalkArea>();
  size_t count = scenePeople;
  for (size_t i = 0; count < people && scenePeople > 0; ++i, ++count) {
    const scene::SceneObject& source = walkers[i % scenePeople]->object();
    const float a = static_cast<float>(i) * 2.399f;  // spread over the city
    math::Vec3 at(std::sin(a) * (20.0f + static_cast<float>(i % 50)), 0.15f,
                  std::cos(a) * (20.0f + static_cast<float>(i % 50)));
    // On the nearest pavement, where people walk: a point of the circle may lie in the road or a
    // building, where a person would stand for good (and be run over).
    if (area)
      if (auto onPavement = area->samplePosition(at, kPavementSearch, city::WalkArea::kSidewalk)) at = *onPavement;
    rt.spawn(source, at, source.rotation());
  }
  if (auto* spawner = rt.findComponent<city::TrafficSpawner>()) {
    spawner->carCount = kCars;
    spawner->bikeCount = kBikes;
    spawner->minSpawnDistance = 10.0f;
    spawner->spawnRadius = 120.0f;
    spawner->recycleDistance = 160.0f;
    spawner->clearance = 7.0f;
  }
}

}  // namespace hw::bench
