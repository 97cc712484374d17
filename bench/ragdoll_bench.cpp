// The play scene's frame, headless, with ragdolls lying about: copies of the people's ragdoll
// templates dropped on the pavements around the goat, as the traffic and the rope leave them.
// Measured once they have fallen and had time to come to rest: a ragdoll lying still should
// cost next to nothing until something touches it.

#include "busy_city.h"
#include "city/ai_character_control.h"
#include "city/walk_area.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace hw;

constexpr int kRagdolls = 100;
constexpr int kSettleFrames = 600;  // ten seconds to fall and come to rest

void BM_GameplayFrameRagdollsLying(benchmark::State& state) {
  bench::PlayScene play("hw_ragdoll_bench");
  if (!play.loaded()) {
    state.SkipWithError("the play scene did not load");
    return;
  }
  scene::SceneRuntime& rt = play.runtime();
  std::vector<const scene::SceneObject*> templates;
  for (const city::AICharacterControl* p : rt.findComponents<city::AICharacterControl>())
    for (const scene::ObjectRef& t : p->ragdoll)
      if (const scene::SceneObject* o = t.get()) templates.push_back(o);
  const city::WalkArea* area = rt.findComponent<city::WalkArea>();
  if (templates.empty() || !area) {
    state.SkipWithError("the play scene has no ragdoll templates or no walk area");
    return;
  }
  for (int i = 0; i < kRagdolls; ++i) {
    const float a = static_cast<float>(i) * 2.399f;
    const float r = 12.0f + static_cast<float>(i % 25);
    math::Vec3 at(std::sin(a) * r, 0.0f, std::cos(a) * r);
    if (auto onPavement = area->samplePosition(at, bench::kPavementSearch, city::WalkArea::kSidewalk)) at = *onPavement;
    rt.spawn(*templates[static_cast<size_t>(i) % templates.size()], at + math::Vec3(0.0f, 1.0f, 0.0f),
             math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  for (int i = 0; i < kSettleFrames; ++i) rt.runFrame(1.0f / 60.0f);

  bench::measureFrames(state, rt, [] {});
  size_t bones = 0, awake = 0;
  for (const scene::SceneObject* bone : rt.findAllByTag("Bone"))
    if (const auto* b = bone->component<physics::PhysicsBody>(); b && !b->isKinematic()) {
      ++bones;
      awake += b->isSleeping() ? 0 : 1;
    }
  state.counters["ragdoll_bodies"] = static_cast<double>(bones);
  state.counters["awake"] = static_cast<double>(awake);
}
BENCHMARK(BM_GameplayFrameRagdollsLying)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
