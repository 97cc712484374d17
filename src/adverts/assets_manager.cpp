/*
 * Loads resource templates through the runtime and remembers each result by path.
 */
#include "adverts/assets_manager.h"

#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

namespace hw::adverts {

AssetsManager& AssetsManager::Instance(scene::SceneRuntime& runtime) { return runtime.emplaceService<AssetsManager>(); }

scene::SceneObject* AssetsManager::GetAsset(const std::string& path) {
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  scene::SceneObject* asset = nullptr;
  if (runtime_) {
    std::string error;
    asset = runtime_->resourceTemplate(path, &error);
    if (!asset) log::error("resource '{}': {}", path, error);
  }
  // A null result is stored too, so a missing resource is neither looked up nor logged again on
  // later calls.
  cache_[path] = asset;
  return asset;
}

}  // namespace hw::adverts
