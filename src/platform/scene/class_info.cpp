/*
 * Finds fields, operations and classes by name, and redirects references when an object tree is
 * copied. The registry keeps pointers to the ClassInfo objects, so those must outlive it.
 */
#include "platform/scene/class_info.h"

#include "platform/scene/scene_object.h"

#include <algorithm>

namespace hw::scene {

const FieldInfo* ClassInfo::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

int ClassInfo::operationIndex(std::string_view operationName) const {
  for (size_t i = 0; i < operations.size(); ++i)
    if (operations[i].name == operationName) return static_cast<int>(i);
  return -1;
}

void ComponentRegistry::add(const ClassInfo& info) {
  // An existing name is left as it is: the first class registered under a name stays the one found
  // by it.
  byName_.emplace(info.name, &info);
  orderOf(info);
}

size_t ComponentRegistry::orderOf(const ClassInfo& info) {
  // The size is taken before the insertion, so the first class gets 0 and the next 1; a known
  // class keeps its number.
  auto [it, added] = order_.try_emplace(&info, order_.size());
  return it->second;
}

const ClassInfo* ComponentRegistry::find(std::string_view typeName) const {
  auto it = byName_.find(std::string(typeName));
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : byName_) out.push_back(k);
  // The hash map has no dependable order, so sorting keeps the list stable.
  std::sort(out.begin(), out.end());
  return out;
}

SceneObject* CopyContext::map(SceneObject* object) const {
  if (!object || !clone) return object;
  auto it = clone->objects.find(object);
  return it == clone->objects.end() ? object : it->second;
}

Component* CopyContext::mapComponent(Component* component) const {
  if (!component || !clone) return component;
  // This test separates a component outside the tree, which stays shared, from one inside it that
  // has no copy.
  if (!clone->objects.contains(&component->object())) return component;
  auto it = clone->components.find(component);
  return it == clone->components.end() ? nullptr : it->second;
}

}  // namespace hw::scene
