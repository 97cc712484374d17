#pragma once
// The drawing quality the player picks in the options panel; a slow machine lowers it.

#include <optional>
#include <string_view>

namespace hw::render {

enum class Quality { Low, Medium, High };

constexpr std::string_view qualityName(Quality q) {
  switch (q) {
    case Quality::Low: return "low";
    case Quality::High: return "high";
    case Quality::Medium: break;
  }
  return "medium";
}

constexpr std::optional<Quality> qualityFromName(std::string_view name) {
  if (name == "low") return Quality::Low;
  if (name == "medium") return Quality::Medium;
  if (name == "high") return Quality::High;
  return std::nullopt;
}

}  // namespace hw::render
