#pragma once
// A tolerant reader for JSON records from the network: object keys map to fields of the same
// name, missing keys and keys of the wrong type keep the field's default, other keys are
// ignored, and nothing throws. A record lists its fields once:
//
//   struct Point { int x = 0; std::string name; };
//   void readRecord(const nlohmann::json& j, Point& p) { HW_READ_FIELDS(j, p, x, name) }

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace hw::web {

inline bool readValue(const nlohmann::json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}

inline bool readValue(const nlohmann::json& j, int& out) {
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (!j.is_number_integer()) return false;
  const auto v = j.get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

inline bool readValue(const nlohmann::json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

/// A nested record: any type with a readRecord(json, T&) found by argument lookup.
template <class T>
auto readValue(const nlohmann::json& j, T& out) -> decltype(readRecord(j, out), bool()) {
  if (!j.is_object()) return false;
  T fresh{};
  readRecord(j, fresh);
  out = std::move(fresh);
  return true;
}

/// A list: an entry of the wrong type is kept at its default rather than dropping the list.
template <class T>
bool readValue(const nlohmann::json& j, std::vector<T>& out) {
  if (!j.is_array()) return false;
  std::vector<T> fresh(j.size());
  for (size_t i = 0; i < j.size(); ++i) readValue(j[i], fresh[i]);
  out = std::move(fresh);
  return true;
}

/// Reads obj[key] into `field` when present and of the right type.
template <class T>
void readField(const nlohmann::json& obj, std::string_view key, T& field) {
  if (!obj.is_object()) return;
  auto it = obj.find(key);
  if (it == obj.end()) return;
  T value = field;
  if (readValue(*it, value)) field = std::move(value);
}

/// Parses `text` as a record; text that is not a JSON object gives the defaults.
template <class T>
T parseRecord(std::string_view text) {
  T record{};
  const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!j.is_discarded() && j.is_object()) readRecord(j, record);
  return record;
}

}  // namespace hw::web

#define HW_READ_ONE_FIELD(field) ::hw::web::readField(hwJson_, #field, hwRecord_.field);
/// The body of a readRecord(j, r): one readField per named field.
#define HW_READ_FIELDS(source, record, ...)       \
  {                                               \
    const nlohmann::json& hwJson_ = (source);     \
    auto& hwRecord_ = (record);                   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(HW_READ_ONE_FIELD, __VA_ARGS__)) \
  }
