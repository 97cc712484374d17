// A headless Gameplay frame under load: the content scene with every game behaviour, 300 more
// pedestrians walking to places and 60 car-sized dynamic boxes sliding along the streets.

#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_runtime.h"
#include "game/game_classes.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace hw;

// Times frames of the Gameplay scene after adding a crowd and sliding boxes to it. LoadedGameplay
// does the untimed work in its constructor: it loads the scene, spawns the extras from a fixed
// random seed and runs ten frames. The benchmark checks its ok flag, times the frames that follow,
// and reads Bullet's object counts once the loop is over.
constexpr float kDelta = 0.02f;        // seconds per frame
constexpr int kExtraPedestrians = 300;
constexpr int kExtraVehicles = 60;
constexpr float kStreetSpacing = 40.0f;  // metres between the city's street centre lines
constexpr float kCityHalf = 80.0f;       // metres from the centre to the outer streets

// The environment variable wins over the compiled-in folder whenever it is set, even to an empty
// string.
std::filesystem::path contentDir() {
  if (const char* dir = std::getenv("HW_CONTENT_DIR")) return dir;
  return HW_SOURCE_CONTENT_DIR;
}

struct LoadedGameplay {
  std::unique_ptr<scene::SceneRuntime> rt;
  // Stays false when the scene fails to load or has no "Pedestrian 1" to copy; rt is set even
  // then, so the caller can still read the load error from it.
  bool ok = false;

  LoadedGameplay() {
    log::setConsoleEnabled(false);
    scene::SceneRuntime::Options options;
    options.contentDir = contentDir();
    rt = std::make_unique<scene::SceneRuntime>(options);
    game::prepareRuntime(*rt);
    ok = rt->loadSceneNow("Gameplay");
    if (!ok) return;
    math::Random random(11);
    scene::SceneObject* walker = rt->findByName("Pedestrian 1");
    if (!walker) {
      ok = false;
      return;
    }
    // Picks a point on a street centre line: a drawn 3 gives -80 + 40 * 3 = 40, used as x or as z
    // with even chance, while the other coordinate is free. The order of the draws is part of the
    // seeded layout, so changing it moves everything placed later.
    auto streetPoint = [&](float lift) {
      float line = -kCityHalf + kStreetSpacing * static_cast<float>(random.range(0, 5));
      float along = random.range(-kCityHalf, kCityHalf);
      return random.range(0.0f, 1.0f) < 0.5f ? math::Vec3(line, lift, along) : math::Vec3(along, lift, line);
    };
    for (int i = 0; i < kExtraPedestrians; ++i) {
      math::Vec3 at = streetPoint(0.0f) + math::Vec3(random.range(-6.0f, 6.0f), 0.0f, random.range(-6.0f, 6.0f));
      scene::SceneObject* p = rt->spawn(*walker, at, math::Quat(1, 0, 0, 0));
      if (p)
        if (auto* agent = p->component<nav::NavAgent>()) agent->setDestination(streetPoint(0.0f));
    }
    for (int i = 0; i < kExtraVehicles; ++i) {
      math::Vec3 at = streetPoint(0.8f);
      scene::SceneObject& car = rt->createObject("Bench Car");
      car.setPosition(at);
      // Tells which way the street runs: x = -40 gives fmod(40, 40) = 0, so the car keeps yaw 0
      // with its 4.2 m side along z; x = 13.5 leaves 13.5, so it is turned by 90 degrees.
      bool alongZ = std::abs(std::fmod(at.x + kCityHalf, kStreetSpacing)) < 1e-3f;
      car.setEulerAngles({0, alongZ ? 0.0f : 90.0f, 0});
      auto& body = car.addComponent<physics::PhysicsBody>();
      body.setMass(1200.0f);
      auto& box = car.addComponent<physics::BoxShape>();
      box.size = {1.8f, 1.5f, 4.2f};
      box.refresh();
      // Uses the car's forward direction, so the rotation has to be set before this.
      body.setVelocity(car.forward() * random.range(4.0f, 12.0f));
    }
    for (int i = 0; i < 10; ++i) rt->runFrame(kDelta);  // start hooks, paths planned, cars landed
  }
};

void BM_GameplayFrame(benchmark::State& state) {
  LoadedGameplay g;
  if (!g.ok) {
    state.SkipWithError(("Gameplay did not load: " + g.rt->lastLoadError()).c_str());
    return;
  }
  for (auto _ : state) g.rt->runFrame(kDelta);
  if (auto* world = g.rt->service<physics::PhysicsWorld>()) {
    int awake = 0;
    // Goes through every collision object in the Bullet world, not just the added cars.
    for (int i = 0; i < world->bulletWorld().getNumCollisionObjects(); ++i)
      awake += world->bulletWorld().getCollisionObjectArray()[i]->isActive() ? 1 : 0;
    state.counters["bullet_objects"] = world->bulletWorld().getNumCollisionObjects();
    state.counters["bullet_awake"] = awake;
  }
}
// 500 frames: ten seconds of play, the cars sliding to rest on the way.
BENCHMARK(BM_GameplayFrame)->Iterations(500)->Repetitions(3)->Unit(benchmark::kMicrosecond);

}  // namespace
