// The play scene's frame, headless, during a full police wave: six police cars driving at the
// goat, stopping short and letting their officers out to shoot, six attackers on foot walking
// up to strike, and the busy city around them (300 people, 40 cars and 20 bikes).

#include "busy_city.h"
#include "platform/scene/scene_runtime.h"
#include "player/player_behaviour.h"
#include "police/police_car_instant.h"
#include "police/policeshootscript.h"
#include "police/polisechasescript.h"
#include "police/rotate_round.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace hw;

constexpr int kPoliceCars = 6;
constexpr int kAttackers = 6;

void BM_GameplayFramePoliceWave(benchmark::State& state) {
  bench::PlayScene play("hw_police_bench");
  if (!play.loaded()) {
    state.SkipWithError("the play scene did not load");
    return;
  }
  scene::SceneRuntime& rt = play.runtime();
  auto* spawner = rt.findComponent<police::PoliceCarInstant>();
  scene::SceneObject* goat = rt.findByTag("Player");
  if (!spawner || !spawner->policeCar || !spawner->hum1 || !spawner->hum2 || !goat) {
    state.SkipWithError("the play scene has no police spawner with its templates, or no goat");
    return;
  }
  bench::fillCity(rt, 300);

  // The wave: cars up three of the four streets that cross at the goat (the fourth has the
  // ledge in the way), two per street, facing the goat; attackers on a ring nearer. The goat
  // cannot die during the run, so the officers keep shooting.
  const math::Vec3 centre = goat->position();
  const math::Vec3 starts[kPoliceCars] = {{3.0f, 0.0f, 55.0f},  {-3.0f, 0.0f, 70.0f}, {55.0f, 0.0f, -3.0f},
                                          {70.0f, 0.0f, 3.0f},  {-55.0f, 0.0f, 3.0f}, {-70.0f, 0.0f, -3.0f}};
  for (const math::Vec3& at : starts) rt.spawn(*spawner->policeCar, at, math::lookRotation(centre - at));
  for (int i = 0; i < kAttackers; ++i) {
    const float a = 0.5f + static_cast<float>(i) * 6.2832f / kAttackers;
    const math::Vec3 at = centre + math::Vec3(std::sin(a), 0.0f, std::cos(a)) * 25.0f;
    rt.spawn(*(i % 2 ? spawner->hum2 : spawner->hum1), at, math::lookRotation(centre - at));
  }
  auto* body = goat->component<player::PlayerBehaviour>();
  // The cars arrive and stop, the officers get out, the attackers close in.
  for (int i = 0; i < 600; ++i) {
    rt.runFrame(1.0f / 60.0f);
    if (body) body->life = 100.0f;
  }
  int out = 0;
  for (auto* s : rt.findComponents<police::policeshootscript>()) out += s->isActiveAndEnabled() ? 1 : 0;
  state.counters["officers_out"] = out;
  state.counters["police_cars"] = static_cast<double>(rt.findComponents<police::polisechasescript>().size());
  state.counters["attackers"] = static_cast<double>(rt.findComponents<police::Rotate_Round>().size());

  bench::measureFrames(state, rt, [body] {
    if (body) body->life = 100.0f;
  });
}
BENCHMARK(BM_GameplayFramePoliceWave)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
