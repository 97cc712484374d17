// The frame loop's own cost: behaviours with empty frame steps, and the memory of a scene.

#include "platform/log/log.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using namespace hw;

class EmptyStep : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EmptyStep";
  void frameStep() override { benchmark::DoNotOptimize(this); }
};

void BM_FrameLoopEmptyBehaviours(benchmark::State& state) {
  log::setConsoleEnabled(false);
  const int n = static_cast<int>(state.range(0));
  scene::SceneRuntime rt;
  for (int i = 0; i < n; ++i) rt.createObject("o").addComponent<EmptyStep>();
  rt.runFrame(0.02f);  // start hooks
  for (auto _ : state) rt.runFrame(0.02f);
  // seconds per behaviour per frame, shown with an SI prefix (e.g. 3.1n = 3.1 ns)
  state.counters["per_behaviour_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoopEmptyBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Three classes each doing a little work, created in mixed order as a scene makes them: the
// cost a frame pays per behaviour when the call target changes from one behaviour to the next.
class Spin : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Spin";
  void frameStep() override { angle += 90.0f * deltaTime(); }
  float angle = 0.0f;
};
class Count : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Count";
  void frameStep() override {
    if (++frames % 60 == 0) ++seconds;
  }
  int frames = 0, seconds = 0;
};
class Drift : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Drift";
  void frameStep() override { x = x * 0.99f + deltaTime(); }
  float x = 1.0f;
};

void BM_FrameLoopMixedClasses(benchmark::State& state) {
  log::setConsoleEnabled(false);
  const int n = static_cast<int>(state.range(0));
  scene::SceneRuntime rt;
  uint32_t pick = 12345;
  for (int i = 0; i < n; ++i) {
    pick = pick * 1664525u + 1013904223u;  // a fixed shuffle, the same every run
    scene::SceneObject& o = rt.createObject("o");
    switch ((pick >> 16) % 3) {
      case 0: o.addComponent<Spin>(); break;
      case 1: o.addComponent<Count>(); break;
      default: o.addComponent<Drift>(); break;
    }
  }
  rt.runFrame(0.02f);  // start hooks
  for (auto _ : state) rt.runFrame(0.02f);
  state.counters["per_behaviour_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoopMixedClasses)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SceneMemory10kObjects(benchmark::State& state) {
  log::setConsoleEnabled(false);
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    size_t before = mallinfo2().uordblks;
    state.ResumeTiming();
    {
      scene::SceneRuntime rt;
      size_t base = mallinfo2().uordblks;
      for (int i = 0; i < 10000; ++i) rt.createObject("pedestrian").addComponent<EmptyStep>();
      rt.runFrame(0.02f);
      size_t after = mallinfo2().uordblks;
      state.counters["scene_MB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
      state.counters["objects_MB"] = static_cast<double>(after - base) / (1024.0 * 1024.0);
      state.counters["bytes_per_object"] = static_cast<double>(after - base) / 10000.0;
    }
  }
}
BENCHMARK(BM_SceneMemory10kObjects)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
