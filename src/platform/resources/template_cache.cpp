#include "platform/resources/template_cache.h"

#include <algorithm>

namespace hw::resources {

scene::SceneObject* TemplateCache::get(std::string_view path, const Builder& build, std::string& error) {
  std::string key(path);
  auto it = byPath_.find(key);
  if (it != byPath_.end()) return it->second;
  if (std::find(loading_.begin(), loading_.end(), key) != loading_.end()) {
    std::string chain;
    for (auto at = std::find(loading_.begin(), loading_.end(), key); at != loading_.end(); ++at) chain += *at + " -> ";
    error = "resource template '" + key + "' contains a copy of itself (" + chain + key + ")";
    cycle_ = error;
    return nullptr;
  }
  loading_.push_back(key);
  scene::SceneObject* root = build(key, error);
  loading_.pop_back();
  // Each file of a cycle fails because the next one does; the cycle is the one fault to tell,
  // not wrapped once more by every file on the way out.
  if (!root && !cycle_.empty() && error.ends_with(cycle_) && error.find('\n') == std::string::npos) error = cycle_;
  if (loading_.empty()) cycle_.clear();
  if (root) byPath_[key] = root;
  return root;
}

void TemplateCache::forget(const scene::SceneObject* root) {
  std::erase_if(byPath_, [&](const auto& entry) { return entry.second == root; });
}

std::vector<scene::SceneObject*> TemplateCache::roots() const {
  std::vector<scene::SceneObject*> out;
  out.reserve(byPath_.size());
  for (const auto& [path, root] : byPath_) out.push_back(root);
  return out;
}

}  // namespace hw::resources
