#include "platform/animation/animation_library.h"

#include "platform/log/log.h"
#include "platform/resources/content_name.h"
#include "platform/scene/scene_runtime.h"

#include <fstream>

namespace hw::animation {

AnimationLibrary::AnimationLibrary(std::filesystem::path animationsDir) : dir_(std::move(animationsDir)) {}

bool AnimationLibrary::validName(std::string_view name) { return resources::isSafeContentName(name); }

std::shared_ptr<const AnimationGraph> AnimationLibrary::graph(std::string_view name) {
  std::string key(name);
  auto it = graphs_.find(key);
  if (it != graphs_.end()) return it->second;
  auto g = load(key);
  graphs_[key] = g;
  return g;
}

std::shared_ptr<const AnimationGraph> AnimationLibrary::load(const std::string& name) {
  if (!validName(name)) {
    log::error("animation controller name '{}' is not a plain file name under content/animations "
               "(letters, digits, '_', '-', '.', '/'); the controller stays still",
               name);
    return nullptr;
  }
  const auto path = dir_ / (name + ".json");
  std::ifstream in(path);
  if (!in) {
    log::error("{}: cannot read the animation controller file; controllers that use '{}' stay still", path.string(),
               name);
    return nullptr;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    log::error("{}: not valid JSON; controllers that use '{}' stay still", path.string(), name);
    return nullptr;
  }
  std::string error;
  auto g = parseGraph(j, error);
  if (!g) log::error("{}: {}; controllers that use '{}' stay still", path.string(), error, name);
  return g;
}

}  // namespace hw::animation
