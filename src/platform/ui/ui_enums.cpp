/*
 * Turns a name from scene JSON into its table index, which the enum codecs cast directly, so
 * tables and enums must keep the same order.
 */
#include "platform/ui/ui_enums.h"

#include <nlohmann/json.hpp>

#include <string>

namespace hw::ui::detail {

int namedIndex(const nlohmann::json& j, const std::string_view* names, size_t count) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    for (size_t i = 0; i < count; ++i)
      if (names[i] == s) return static_cast<int>(i);
  }
  // Non-strings end up here too.
  std::string list;
  for (size_t i = 0; i < count; ++i) list += (list.empty() ? "\"" : ", \"") + std::string(names[i]) + "\"";
  throw scene::FieldError("expects one of " + list);
}

}  // namespace hw::ui::detail
