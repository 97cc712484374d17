#pragma once
// Resource templates (content/resources/PATH.json) by path, built once and kept for the run,
// not for the scene that first asked for one. Knows which files are being read, so a resource
// that refers back to itself is refused with the chain named instead of recursing forever.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hw::scene {
class SceneObject;
}

namespace hw::resources {

class TemplateCache {
 public:
  /// Builds the template of a path: the root, or nullptr with `error` set.
  using Builder = std::function<scene::SceneObject*(const std::string& path, std::string& error)>;

  /// The cached template, or the one `build` makes now; nullptr (with `error`) when bad.
  scene::SceneObject* get(std::string_view path, const Builder& build, std::string& error);
  /// Forgets a template that is being destroyed.
  void forget(const scene::SceneObject* root);
  /// Every cached template root.
  std::vector<scene::SceneObject*> roots() const;
  /// Paths being read now, outermost first (for messages).
  const std::vector<std::string>& loading() const { return loading_; }

 private:
  std::unordered_map<std::string, scene::SceneObject*> byPath_;
  std::vector<std::string> loading_;
  std::string cycle_;  // the cycle found while the outermost get() runs
};

}  // namespace hw::resources
