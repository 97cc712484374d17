#include "platform/scene/class_info.h"

#include "platform/scene/field_codec.h"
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

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::add(const ClassInfo& info) { byName_[info.name] = &info; }

const ClassInfo* ComponentRegistry::find(std::string_view typeName) const {
  auto it = byName_.find(std::string(typeName));
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : byName_) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

SceneObject* CopyContext::map(SceneObject* object) const {
  if (!object || !remap) return object;
  auto it = remap->find(object);
  return it == remap->end() ? object : it->second;
}

Component* CopyContext::mapComponent(Component* component) const {
  if (!component || !remap) return component;
  auto it = remap->find(&component->object());
  if (it == remap->end()) return component;
  int index = component->object().componentIndex(component);
  const auto& comps = it->second->components();
  return index >= 0 && static_cast<size_t>(index) < comps.size() ? comps[index].get() : nullptr;
}

namespace {
float number(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expects a list of numbers");
  return j.get<float>();
}
}  // namespace

math::Vec3 readVec3(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 3) throw FieldError("expects a list of three numbers [x, y, z]");
  return {number(j[0]), number(j[1]), number(j[2])};
}

math::Vec4 readVec4(const nlohmann::json& j) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw FieldError("expects a list of four numbers [r, g, b, a] (or three, with a = 1)");
  return {number(j[0]), number(j[1]), number(j[2]), j.size() == 4 ? number(j[3]) : 1.0f};
}

SceneObject* readObjectReference(const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_null()) return nullptr;
  std::string path;
  bool isTemplate = false;
  if (j.is_string()) {
    path = j.get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("object") && j["object"].is_string()) {
    path = j["object"].get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
    path = j["template"].get<std::string>();
    isTemplate = true;
  } else {
    throw FieldError(R"(expects null, an object path "A/b", {"object": "A/b"} or {"template": "name"})");
  }
  SceneObject* o = isTemplate ? ctx.resolveTemplate(path) : ctx.resolveObject(path);
  if (!o) throw FieldError(std::string(isTemplate ? "no template '" : "no object '") + path + "'");
  return o;
}

}  // namespace hw::scene
