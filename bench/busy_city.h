#pragma once
// The busy play scene the frame benchmarks share: the Gameplay city with extra people wandering
// (copies of the scene's walkers spread over the city) and the traffic spawner asked for 40 cars
// and 20 bikes around the goat.

#include "app/game.h"
#include "city/ai_character_control.h"
#include "city/traffic_spawner.h"
#include "platform/scene/scene_runtime.h"

#include <cmath>
#include <vector>

namespace hw::bench {

inline constexpr int kCars = 40;
inline constexpr int kBikes = 20;

inline void fillCity(scene::SceneRuntime& rt, size_t people) {
  std::vector<city::AICharacterControl*> walkers = rt.findComponents<city::AICharacterControl>();
  const size_t scenePeople = walkers.size();
  size_t count = scenePeople;
  for (size_t i = 0; count < people && scenePeople > 0; ++i, ++count) {
    const scene::SceneObject& source = walkers[i % scenePeople]->object();
    const float a = static_cast<float>(i) * 2.399f;  // spread over the city
    const math::Vec3 at(std::sin(a) * (20.0f + static_cast<float>(i % 50)), 0.15f,
                        std::cos(a) * (20.0f + static_cast<float>(i % 50)));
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
