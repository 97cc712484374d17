// The navigation mesh of the play city: built cold and read back from the cache; one crowd
// frame of 200 walkers moved through NavAgent against DetourCrowd on its own; and the crowd's
// search for a random target's nearest sidewalk beside Detour's own nearest-polygon search.

#include "platform/log/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

using namespace hw;

constexpr int kWalkers = 200;
constexpr float kFrame = 1.0f / 60.0f;

// A runtime holding the city of the play scene and nothing else.
std::unique_ptr<scene::SceneRuntime> cityRuntime(const std::filesystem::path& cacheDir) {
  log::setConsoleEnabled(false);
  scene::SceneRuntime::Options o;
  o.contentDir = HW_SOURCE_CONTENT_DIR;
  auto rt = std::make_unique<scene::SceneRuntime>(o);
  platform::registerPlatformClasses(rt->classes());
  platform::installPlatformServices(*rt);
  rt->service<nav::NavMeshService>()->setCacheDir(cacheDir);
  rt->loadSceneFromText(R"({"objects": [{"name": "City", "from": "city/city"}]})", "bench", "City");
  return rt;
}

std::filesystem::path benchCacheDir() {
  return std::filesystem::temp_directory_path() / ("hw_nav_bench_" + std::to_string(::getpid()));
}

void BM_NavBuildCityCold(benchmark::State& state) {
  auto rt = cityRuntime({});  // no cache: every build is from the geometry
  auto& nav = *rt->service<nav::NavMeshService>();
  for (auto _ : state) {
    if (!nav.build(*rt)) state.SkipWithError("the city has no mesh");
  }
  state.counters["tiles"] = nav.tileCount();
}
BENCHMARK(BM_NavBuildCityCold)->Unit(benchmark::kMillisecond);

void BM_NavBuildCityFromCache(benchmark::State& state) {
  const auto dir = benchCacheDir();
  auto rt = cityRuntime(dir);  // the load built and stored it
  auto& nav = *rt->service<nav::NavMeshService>();
  for (auto _ : state) {
    nav.build(*rt);
    if (nav.source() != nav::NavMeshService::Source::Cache) state.SkipWithError("not read from the cache");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavBuildCityFromCache)->Unit(benchmark::kMillisecond);

// Walkers on sidewalks and crossings, each sent to another such point; the same seed on both
// sides, so both crowds start alike.
struct Walk {
  math::Vec3 from, to;
};
std::vector<Walk> walks(const nav::NavMeshService& nav) {
  math::Random random(42);
  std::vector<Walk> w;
  const uint32_t mask = nav::areaBit(nav::Area::Sidewalk) | nav::areaBit(nav::Area::Crossing);
  while (w.size() < kWalkers) {
    auto a = nav.randomPoint(random, mask);
    auto b = nav.randomPoint(random, mask);
    if (a && b) w.push_back({*a, *b});
  }
  return w;
}

// 600 frames (10 s of walking) on both sides, so both measure the same stretch of the walks.
constexpr int kFrames = 600;

void BM_CrowdThroughNavAgent(benchmark::State& state) {
  const bool lod = state.range(0) != 0;
  auto rt = cityRuntime({});
  auto& nav = *rt->service<nav::NavMeshService>();
  if (lod) {
    auto& cam = rt->createObject("Camera");
    cam.setPosition({0, 2, 0});
    rt->setCamera(&cam);
  }
  for (const Walk& w : walks(nav)) {
    auto& o = rt->createObject("Walker");
    o.setPosition(w.from);
    auto& a = o.addComponent<nav::NavAgent>();
    a.speed = 1.5f;
    a.refresh();
    a.setDestination(w.to);
  }
  rt->clock().deltaTime = kFrame;
  for (auto _ : state) nav.beginFrame(*rt);
  state.counters["near"] = static_cast<double>(nav.nearAgents());
  state.counters["far"] = static_cast<double>(nav.farAgents());
}
BENCHMARK(BM_CrowdThroughNavAgent)->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_CrowdRawDetour(benchmark::State& state) {
  auto rt = cityRuntime({});
  auto& nav = *rt->service<nav::NavMeshService>();
  std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
  crowd->init(256, 1.0f, const_cast<dtNavMesh*>(nav.mesh()));
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 1;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  crowd->getEditableFilter(0)->setIncludeFlags(nav::areaBit(nav::Area::Sidewalk) | nav::areaBit(nav::Area::Crossing));
  const float ext[3] = {2.0f, 4.0f, 2.0f};
  for (const Walk& w : walks(nav)) {
    dtCrowdAgentParams p{};
    p.radius = 0.3f;
    p.height = 1.8f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 1.5f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    const int idx = crowd->addAgent(&w.from.x, &p);
    dtPolyRef ref = 0;
    float target[3];
    crowd->getNavMeshQuery()->findNearestPoly(&w.to.x, ext, crowd->getFilter(0), &ref, target);
    crowd->requestMoveTarget(idx, ref, target);
  }
  for (auto _ : state) crowd->update(kFrame, nullptr);
  state.counters["agents"] = crowd->getAgentCount();
}
BENCHMARK(BM_CrowdRawDetour)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// Points drawn as AICharacterControl draws its targets: anywhere in the mesh's bounds, searched
// within a hundredth of their diagonal; most fall on roads and roofs, away from every sidewalk.
struct TargetSearch {
  std::vector<math::Vec3> points;
  float reach = 0.0f;
};
TargetSearch targetSearch(const nav::NavMeshService& nav) {
  math::Vec3 lo(1e9f), hi(-1e9f);
  for (const math::Vec3& v : nav.triangulation().vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  TargetSearch t;
  t.reach = glm::distance(lo, hi) / 100.0f;
  math::Random random(3);
  for (int i = 0; i < 4096; ++i)
    t.points.emplace_back(random.range(lo.x, hi.x), random.range(lo.y, hi.y), random.range(lo.z, hi.z));
  return t;
}

void BM_WalkerTargetNearestPoint(benchmark::State& state) {
  auto rt = cityRuntime({});
  auto& nav = *rt->service<nav::NavMeshService>();
  const TargetSearch t = targetSearch(nav);
  const uint32_t sidewalk = nav::areaBit(nav::Area::Sidewalk);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    found += nav.nearestPoint(t.points[i], t.reach, sidewalk).has_value() ? 1 : 0;
    i = (i + 1) % t.points.size();
  }
  state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WalkerTargetNearestPoint)->Unit(benchmark::kMicrosecond);

void BM_WalkerTargetRawDetour(benchmark::State& state) {
  auto rt = cityRuntime({});
  auto& nav = *rt->service<nav::NavMeshService>();
  const TargetSearch t = targetSearch(nav);
  std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(), dtFreeNavMeshQuery);
  query->init(nav.mesh(), 4096);
  dtQueryFilter filter;
  filter.setIncludeFlags(static_cast<unsigned short>(nav::areaBit(nav::Area::Sidewalk)));
  const float ext[3] = {t.reach, t.reach, t.reach};
  size_t i = 0, found = 0;
  for (auto _ : state) {
    dtPolyRef ref = 0;
    float at[3];
    query->findNearestPoly(&t.points[i].x, ext, &filter, &ref, at);
    found += ref && dtVdist(at, &t.points[i].x) <= t.reach ? 1 : 0;
    i = (i + 1) % t.points.size();
  }
  state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WalkerTargetRawDetour)->Unit(benchmark::kMicrosecond);

}  // namespace
