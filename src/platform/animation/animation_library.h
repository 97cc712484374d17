#pragma once
// Controller data files and clips by name, read once per runtime: the controller "goat" is
// content/animations/goat.json, the clip "goat_walk" content/animations/clips/goat_walk.json.
// Many objects share one parsed graph and one parsed clip.

#include "platform/animation/animation_clip.h"
#include "platform/animation/animation_graph.h"
#include "platform/scene/service.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::animation {

class AnimationLibrary : public scene::Service {
 public:
  explicit AnimationLibrary(std::filesystem::path animationsDir);

  /// The graph of that name, read on first use. Null when the file is missing or damaged;
  /// the problem is logged once, naming the file.
  std::shared_ptr<const AnimationGraph> graph(std::string_view name);

  /// The clip of that name, read on first use. Null when the file is missing or damaged; the
  /// problem is logged once and kept for clipError().
  std::shared_ptr<const AnimationClip> clip(std::string_view name);
  /// Why the clip of that name could not be read; empty when it was read or never asked for.
  std::string clipError(std::string_view name) const;

  /// A file name: letters, digits, '_', '-', '.', and '/' between folder names; never an
  /// absolute path or a ".." step (names come from scene files).
  static bool validName(std::string_view name);

 private:
  std::shared_ptr<const AnimationGraph> load(const std::string& name);
  std::shared_ptr<const AnimationClip> loadClip(const std::string& name);

  std::filesystem::path dir_;
  std::unordered_map<std::string, std::shared_ptr<const AnimationGraph>> graphs_;  // null: known to be bad
  std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips_;    // null: known to be bad
  std::unordered_map<std::string, std::string> clipErrors_;
};

}  // namespace hw::animation
