#include "platform/scene/class_info.h"

#include "platform/scene/field_codec.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  byName_.emplace(info.name, &info);
  orderOf(info);
}

size_t ComponentRegistry::orderOf(const ClassInfo& info) {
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
  if (!clone->objects.contains(&component->object())) return component;
  auto it = clone->components.find(component);
  return it == clone->components.end() ? nullptr : it->second;
}

namespace {
float number(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expects a list of numbers");
  return readFloat(j);
}
}  // namespace

float readFloat(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expects a number");
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    throw FieldError("expects a number between -3.4e38 and 3.4e38");
  return static_cast<float>(d);
}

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
