/*
 * Serves controller graphs and clips by name from two separate caches. graph() and clip() look in
 * their map first and on a miss call load() or loadClip(), which check the name, read the file,
 * parse it and log a failure. The result is stored either way, so a bad file is not read again by
 * the same library. A failed clip also leaves its message in clipErrors_.
 */
#include "platform/animation/animation_library.h"

#include "platform/log/log.h"
#include "platform/resources/content_name.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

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
  // Checked before anything is opened, because the name becomes part of a path and "../x" would
  // lead out of dir_.
  if (!validName(name)) {
    log::error(
        "animation controller name '{}' is not a plain file name under content/animations "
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
  // With exceptions switched off, parse() reports a syntax error as a discarded value instead of
  // throwing.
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

std::shared_ptr<const AnimationClip> AnimationLibrary::clip(std::string_view name) {
  std::string key(name);
  auto it = clips_.find(key);
  if (it != clips_.end()) return it->second;
  auto c = loadClip(key);
  clips_[key] = c;
  return c;
}

// Only looks up what an earlier clip() call recorded; it reads no file itself.
std::string AnimationLibrary::clipError(std::string_view name) const {
  auto it = clipErrors_.find(std::string(name));
  return it == clipErrors_.end() ? std::string() : it->second;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::loadClip(const std::string& name) {
  std::string problem;
  std::shared_ptr<const AnimationClip> c;
  // Joining the path opens nothing; the file is opened in the second branch, after the name has
  // passed. `in` stays in scope for the else branch that parses it.
  const auto path = dir_ / "clips" / (name + ".json");
  if (!validName(name)) {
    problem = "clip name '" + name + "' is not a plain file name under content/animations/clips";
  } else if (std::ifstream in(path); !in) {
    problem = path.string() + ": cannot read the clip file";
  } else {
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
      problem = path.string() + ": not valid JSON";
    } else {
      c = parseClip(j, name, problem);
      if (!c) problem = path.string() + ": " + problem;
    }
  }
  if (!c) {
    log::error("{}; states that use clip '{}' pose nothing", problem, name);
    clipErrors_[name] = problem;
  }
  return c;
}

}  // namespace hw::animation
