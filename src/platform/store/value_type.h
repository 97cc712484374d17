#pragma once
// The kind of value a settings-store key holds, and one stored key with its value. Kept
// apart from the store so the table of game keys can name types without the store itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace hw::store {

enum class ValueType : std::uint8_t { None, Int, Float };

/// "int", "float" or "none"; the spelling of the trace and of `hornwild settings list`.
constexpr std::string_view valueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::None: break;
  }
  return "none";
}

/// One key with its value; only the field that matches `type` is meaningful.
struct StoredValue {
  std::string key;
  ValueType type = ValueType::None;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
};

}  // namespace hw::store
