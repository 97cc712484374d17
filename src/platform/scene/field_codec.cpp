/*
 * Checks JSON values strictly and converts them to field types, throwing a FieldError that says
 * what was expected. The simple loaders assign only after their checks, so a refused value leaves
 * the field as it was. Vector entries pass through the same range check as single numbers, and
 * references are resolved by the LoadContext.
 */
#include "platform/scene/field_codec.h"

#include "platform/scene/scene_loader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace hw::scene {

void FieldCodec<bool>::load(bool& v, const nlohmann::json& j, LoadContext&) {
  if (!j.is_boolean()) throw FieldError("expects true or false");
  v = j.get<bool>();
}

void FieldCodec<int>::load(int& v, const nlohmann::json& j, LoadContext&) {
  // A number written with a fraction is refused even when whole, such as 3.0.
  if (!j.is_number_integer()) throw FieldError("expects an integer");
  // Read wide first so the range check sees the number before narrowing: 3000000000 is refused
  // instead of turning into another int.
  auto x = j.get<long long>();
  if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
    throw FieldError("expects an integer in the 32-bit range");
  v = static_cast<int>(x);
}

void FieldCodec<std::string>::load(std::string& v, const nlohmann::json& j, LoadContext&) {
  if (!j.is_string()) throw FieldError("expects a text");
  v = j.get<std::string>();
}

size_t readListSize(const nlohmann::json& j) {
  if (!j.is_array()) throw FieldError("expects a list");
  return j.size();
}

// There is no bounds check, so the index must stay below the size readListSize returned.
const nlohmann::json& listEntry(const nlohmann::json& j, size_t i) { return j[i]; }

namespace {
float number(const nlohmann::json& j) {
  // Tested here as well as in readFloat so that the message speaks of a list.
  if (!j.is_number()) throw FieldError("expects a list of numbers");
  return readFloat(j);
}
}  // namespace

float readFloat(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expects a number");
  // Kept as a double until the bound is checked, since narrowing first could overflow.
  double d = j.get<double>();
  // Sizes, places and speeds alike: one bound keeps every product of a few of them finite
  // in float (Bullet's bounding boxes overflowed on a box of 3.4e38).
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(SceneLoader::kWorldExtent))
    throw FieldError("expects a number between -1e+06 and 1e+06");
  return static_cast<float>(d);
}

math::Vec3 readVec3(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 3) throw FieldError("expects a list of three numbers [x, y, z]");
  return {number(j[0]), number(j[1]), number(j[2])};
}

math::Vec4 readVec4(const nlohmann::json& j) {
  // Three entries are enough: [1, 0, 0] loads as (1, 0, 0, 1).
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw FieldError("expects a list of four numbers [r, g, b, a] (or three, with a = 1)");
  return {number(j[0]), number(j[1]), number(j[2]), j.size() == 4 ? number(j[3]) : 1.0f};
}

SceneObject* readObjectReference(const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_null()) return nullptr;
  std::string path;
  bool isTemplate = false;
  // A bare text is an object path. The object forms must hold exactly one key, so one with both
  // "object" and "template" ends in the error below.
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
  // A name that resolves to nothing is an error, so a null result can only mean the file said
  // null.
  if (!o) throw FieldError(std::string(isTemplate ? "no template '" : "no object '") + path + "'");
  return o;
}

}  // namespace hw::scene
