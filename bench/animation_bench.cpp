// Posing many skeletons: 200 figures of 20 bones, each cross-fading between two looping
// states, so both states' clips are sampled and blended on every bone every frame.

#include "platform/animation/animation_controller.h"
#include "platform/log/log.h"
#include "platform/platform_services.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace hw;

// Measures the cost of posing a crowd of skeletons. Two clips are written as JSON into a temporary
// content folder, a scene runtime is pointed at that folder, and one 20-bone template figure is
// built there and spawned many times. Each copy is put into a very long fade and its controller
// kept in a list. One benchmark then times whole frames of that runtime, while the other walks the
// list and steps only the controllers.
constexpr int kBones = 20;

std::string boneName(int i) { return "Bone" + std::to_string(i); }

// A clip keying every bone's rotation 17 times a second and, for every fourth, its position.
void writeClip(const std::filesystem::path& file, float amplitude) {
  nlohmann::json bones = nlohmann::json::object();
  for (int b = 0; b < kBones; ++b) {
    nlohmann::json rot = nlohmann::json::array(), pos = nlohmann::json::array();
    // The sine has a period of one second, so the keys at t = 0 and t = 1 hold practically the
    // same value and the clip loops without a jump. The 0.05 per bone shifts the phase: bone 10
    // runs half a cycle ahead of bone 0.
    for (int k = 0; k <= 16; ++k) {
      const float t = static_cast<float>(k) / 16.0f;
      const float s = std::sin(6.2831853f * (t + 0.05f * static_cast<float>(b)));
      rot.push_back({t, amplitude * s, 0.3f * amplitude * s, 0.0f});
      pos.push_back({t, 0.0f, 0.02f * s, 0.0f});
    }
    bones[boneName(b)]["rotation"] = rot;
    if (b % 4 == 0) bones[boneName(b)]["position"] = pos;
  }
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the runtime is created.
  std::ofstream(file) << nlohmann::json{{"length", 1.0}, {"bones", bones}}.dump();
}

class Crowd {
 public:
  explicit Crowd(int figures)
      : dir_(std::filesystem::temp_directory_path() / ("hw_anim_bench_" + std::to_string(::getpid()))) {
    log::setConsoleEnabled(false);
    std::filesystem::create_directories(dir_ / "animations" / "clips");
    writeClip(dir_ / "animations" / "clips" / "walk.json", 25.0f);
    writeClip(dir_ / "animations" / "clips" / "run.json", 45.0f);
    scene::SceneRuntime::Options o;
    o.contentDir = dir_;
    rt_ = std::make_unique<scene::SceneRuntime>(o);
    platform::registerPlatformClasses(rt_->classes());
    platform::installPlatformServices(*rt_);

    // A spine of five with three limbs of five hanging from its top.
    scene::SceneObject& figure = rt_->createTemplate("Figure");
    std::vector<scene::SceneObject*> bones;
    for (int b = 0; b < kBones; ++b) {
      // Bones 1 to 4 and those inside a limb hang from the bone before them; 5, 10 and 15 start a
      // limb at bones[4], the top of the spine. So bone 7 goes under bone 6, and bone 10 under
      // bone 4.
      scene::SceneObject* parent = b == 0 ? &figure : b < 5 || b % 5 != 0 ? bones.back() : bones[4];
      scene::SceneObject& bone = rt_->createTemplateChild(*parent, boneName(b));
      bone.setLocalPosition(math::Vec3(0.0f, 0.2f, 0.0f));
      bones.push_back(&bone);
    }
    auto& controller = figure.addComponent<animation::AnimationController>();
    controller.layers = {{"Base", "", {{"Walk", 1.0f, true, 1.0f, "walk"}, {"Run", 0.7f, true, 1.0f, "run"}}, {}, {}}};
    for (int i = 0; i < figures; ++i) {
      scene::SceneObject* copy = rt_->spawn(figure, math::Vec3(static_cast<float>(i), 0.0f, 0.0f), math::kIdentity);
      auto* c = copy->component<animation::AnimationController>();
      c->crossFade("Run", 1e6f);  // mid-fade for the whole run: both states sampled every frame
      controllers_.push_back(c);
    }
    rt_->runFrame(1.0f / 60.0f);
  }
  ~Crowd() { std::filesystem::remove_all(dir_); }

  scene::SceneRuntime& runtime() { return *rt_; }
  const std::vector<animation::AnimationController*>& controllers() const { return controllers_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<scene::SceneRuntime> rt_;
  // Borrowed pointers to components of objects that live in rt_, so they must not be used after it
  // is gone.
  std::vector<animation::AnimationController*> controllers_;
};

void BM_AnimationCrossFadeFrame(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  // Needs at least one figure, since front() on an empty list is undefined. Checking the first is
  // enough to represent the crowd, as all are spawned from one template.
  if (crowd.controllers().front()->boneCount() != kBones || !crowd.controllers().front()->missingBones().empty())
    state.SkipWithError("the figure's bones were not all found");
  for (auto _ : state) crowd.runtime().runFrame(1.0f / 60.0f);
  state.counters["bones"] = static_cast<double>(state.range(0) * kBones);
}
BENCHMARK(BM_AnimationCrossFadeFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

// The posing alone, without the rest of the frame.
void BM_AnimationCrossFadePoseOnly(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (auto* c : crowd.controllers()) {
      c->advance(1.0f / 60.0f);
      c->applyPose();
    }
  // A rate, inverted, gives seconds per posed skeleton: 1,000 iterations of 200 figures taking 2 s
  // would show 10 microseconds.
  state.counters["per_skeleton"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimationCrossFadePoseOnly)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
