#pragma once
// Application resources by path (content/resources/PATH.json), loaded once and cached,
// misses included.

#include "platform/scene/service.h"

#include <string>
#include <unordered_map>

namespace hw::scene {
class SceneObject;
class SceneRuntime;
}  // namespace hw::scene

namespace hw::adverts {

class AssetsManager : public scene::Service {
 public:
  /// The run's loader, created on first use.
  static AssetsManager& Instance(scene::SceneRuntime& runtime);

  /// The template at `path`, or nullptr (logged once) when there is none.
  scene::SceneObject* GetAsset(const std::string& path);

  void installed(scene::SceneRuntime& runtime) override { runtime_ = &runtime; }

 private:
  scene::SceneRuntime* runtime_ = nullptr;
  std::unordered_map<std::string, scene::SceneObject*> cache_;
};

}  // namespace hw::adverts
